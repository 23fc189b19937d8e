#pragma once
// A pool description (a template and how many copies to make), and the
// interfaces through which the pool reads the descriptions that the drop
// manager, the wave director and the weapon catalogue hold.

#include <cstdint>
#include <vector>

#include "host/Reflection.h"
#include "host/Template.h"

namespace bt {

struct PoolObject {
    const Template* Object = nullptr;
    // At least 1: the pool search reads the first copy of every pool.
    int32_t Count = 1;

    static void Reflect(Fields<PoolObject>& f) { f.Field("Object", &PoolObject::Object).Field("Count", &PoolObject::Count); }
};

// The drop manager's m_polledObjList.
class IDropPoolSource {
public:
    virtual ~IDropPoolSource() = default;
    virtual const std::vector<PoolObject>& DropPoolObjects() const = 0;
};

// The wave director's enemy kinds: normal ones first, then special ones.
class IEnemyPoolSource {
public:
    virtual ~IEnemyPoolSource() = default;
    virtual void NormalEnemyPoolObjects(std::vector<PoolObject>& out) const = 0;
    virtual void SpecialEnemyPoolObjects(std::vector<PoolObject>& out) const = 0;
};

// A component that takes copies of other templates from the pool while the
// level plays (its effects), with how many one of it may hold at once. The
// pool makes them at level start: once for every copy of a pooled template
// that carries the component, once for a component of the scene itself.
class IPoolUser {
public:
    virtual ~IPoolUser() = default;
    virtual void PooledTemplates(std::vector<PoolObject>& out) const = 0;
};

// The weapon catalogue's m_BulletList.
class IBulletPoolSource {
public:
    virtual ~IBulletPoolSource() = default;
    virtual const std::vector<PoolObject>& BulletPoolObjects() const = 0;
};

}  // namespace bt
