#pragma once
// The object pool of a level: inactive copies of templates made ahead of
// time and handed out on request. A copy is free while it is inactive; users
// give it back by deactivating it. Pools are found by the template's tag.

#include <cstddef>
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
    // The most copies made at level start for one pool that users name.
    static constexpr int64_t MAX_USER_POOL = 4096;
    // Routine frame room reserved per pooled copy at level start (bytes): a
    // zombie runs two or three routines at a time, each frame a few hundred bytes.
    static constexpr size_t ROUTINE_BYTES_PER_POOLED_COPY = 1024;

    // An inactive copy from the pool of obj's tag (a new pool of 5 when no
    // pool has that tag), or null when the pool is exhausted and may not grow.
    SceneObject* GetPooledObject(const Template* obj);
    SceneObject* GetObject(std::vector<Handle<SceneObject>>& pool);
    // How many copies the pool of obj's tag holds (0 when there is none).
    size_t PoolSizeOf(const Template* obj) const;

    void Initialize();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    SceneObject* MakeCopy(const Template* t);
    // Adds the pools that the pooled copies and the scene's components name
    // (IPoolUser), or tops up a pool of the same tag to that size.
    void AddUsersPools();
    const std::string& PoolTag(size_t i) const;
};

}  // namespace bt
