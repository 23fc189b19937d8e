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

// The weapon catalogue's m_BulletList.
class IBulletPoolSource {
public:
    virtual ~IBulletPoolSource() = default;
    virtual const std::vector<PoolObject>& BulletPoolObjects() const = 0;
};

}  // namespace bt
