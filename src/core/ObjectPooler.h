#pragma once
// The object pool of a level: inactive copies of templates made ahead of
// time and handed out on request. A copy is free while it is inactive; users
// give it back by deactivating it. Pools are found by the template's tag.

#include <cstdint>
#include <vector>

#include "core/PoolObject.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"

namespace bt {

class ObjectPooler : public Component {
public:
    static void Reflect(Fields<ObjectPooler>& f);
    static inline Handle<ObjectPooler> Instance;

    std::vector<PoolObject> m_polledObjList;
    // Found in the scene when the pool is created.
    Handle<Component> m_powerupManager;
    Handle<Component> m_enemyManager;
    bool m_willGrow = true;
    std::vector<std::vector<Handle<SceneObject>>> m_listOfLists;
    int32_t listIndex = 0;

    // An inactive copy from the pool of obj's tag (a new pool of 5 when no
    // pool has that tag), or null when the pool is exhausted and may not grow.
    SceneObject* GetPooledObject(const Template* obj);
    SceneObject* GetObject(std::vector<Handle<SceneObject>>& pool);

    void Initialize();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    SceneObject* MakeCopy(const Template* t);
    const std::string& PoolTag(size_t i) const;
};

}  // namespace bt
