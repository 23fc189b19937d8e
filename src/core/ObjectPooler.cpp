/*
 * Builds pools of inactive copies on the first frame and hands them out by template tag.
 * m_polledObjList and m_listOfLists run in parallel: entry i of one describes pool i of the other,
 * so both must grow together. Initialize fills them from the configured list and the drop, enemy
 * and bullet sources, then adds what IPoolUser components ask for. A copy has no explicit return:
 * once deactivated, it counts as free again.
 */
#include "core/ObjectPooler.h"

#include "host/Engine.h"
#include "host/FramePool.h"

#include <algorithm>

#include "host/Log.h"
#include "host/Published.h"
#include "host/Scene.h"

namespace bt {

void ObjectPooler::Reflect(Fields<ObjectPooler>& f) {
    f.Field("m_polledObjList", &ObjectPooler::m_polledObjList).Field("m_willGrow", &ObjectPooler::m_willGrow);
}

void ObjectPooler::OnCreate() {
    // Kept as component handles and cast back in Initialize, so a source destroyed in between
    // reads as null and is skipped.
    m_enemyManager = dynamic_cast<Component*>(GetScene().FindObjectOfType<IEnemyPoolSource>());
    m_powerupManager = dynamic_cast<Component*>(GetScene().FindObjectOfType<IDropPoolSource>());
    Instance = this;
}

void ObjectPooler::OnFirstFrame() { Initialize(); }

void ObjectPooler::Initialize() {
    if (auto* drops = dynamic_cast<IDropPoolSource*>(m_powerupManager.Get())) {
        for (const auto& p : drops->DropPoolObjects()) m_polledObjList.push_back(p);
    }
    if (auto* enemies = dynamic_cast<IEnemyPoolSource*>(m_enemyManager.Get())) {
        enemies->NormalEnemyPoolObjects(m_polledObjList);
        enemies->SpecialEnemyPoolObjects(m_polledObjList);
    }
    if (auto* bullets = Published<IBulletPoolSource>::Get()) {
        for (const auto& p : bullets->BulletPoolObjects()) m_polledObjList.push_back(p);
    }
    m_listOfLists.assign(m_polledObjList.size(), {});
    size_t copies = 0;
    for (size_t i = 0; i < m_polledObjList.size(); ++i) {
        const PoolObject& entry = m_polledObjList[i];
        // A rejected entry keeps its empty pool, so the indexes of the two lists still match.
        if (entry.Object == nullptr || entry.Count < 1) {
            Log::Error("object pool entry " + std::to_string(i) + " needs a template and a count of at least 1");
            continue;
        }
        auto& pool = m_listOfLists[i];
        pool.reserve(static_cast<size_t>(entry.Count) * 2);
        for (int32_t k = 0; k < entry.Count; ++k) {
            if (SceneObject* copy = MakeCopy(entry.Object)) pool.emplace_back(copy);
        }
        copies += pool.size();
    }
    // Must follow the loop above, because it looks for pool users inside the first copy of each
    // pool.
    AddUsersPools();
    // Pooled copies start their routines only once they are handed out (a
    // zombie's strike starts when it first reaches the player), so make room
    // for their frames now rather than in the middle of play.
    FramePool::Reserve(copies * ROUTINE_BYTES_PER_POOLED_COPY);
    // Effects and zombies schedule operations when handed out (a splatter's
    // reset, an effect's next burst): room for one each.
    GetScene().GetEngine().Routines().ReserveInvocations(copies + 64);
}

// Adds up how many copies the pool users need per tag, then creates or tops up pools. A user
// inside a pooled copy counts once per copy: a pool of 10 whose copies each name 2 effects asks
// for 20. A user found in the scene counts once, and each sum stops at MAX_USER_POOL.
void ObjectPooler::AddUsersPools() {
    std::vector<PoolObject> wanted;
    std::vector<PoolObject> named;
    std::vector<IPoolUser*> users;
    auto collect = [&](const IPoolUser& user, int64_t times) {
        named.clear();
        user.PooledTemplates(named);
        for (const PoolObject& p : named) {
            if (p.Object == nullptr || p.Count < 1) continue;
            const int64_t n = std::min<int64_t>(static_cast<int64_t>(p.Count) * times, MAX_USER_POOL);
            auto same = std::find_if(wanted.begin(), wanted.end(),
                                     [&](const PoolObject& w) { return w.Object->Tag() == p.Object->Tag(); });
            if (same == wanted.end()) {
                wanted.push_back(PoolObject{p.Object, static_cast<int32_t>(n)});
            } else {
                same->Count = static_cast<int32_t>(std::min<int64_t>(same->Count + n, MAX_USER_POOL));
            }
        }
    };
    const size_t configured = m_listOfLists.size();
    for (size_t i = 0; i < configured; ++i) {
        const auto& pool = m_listOfLists[i];
        // One copy speaks for its whole pool, since the others come from the same template. Pools
        // added further down are not searched in turn.
        if (pool.empty() || !pool.front()) continue;
        users.clear();
        pool.front()->GetComponentsInChildren<IPoolUser>(users, true);
        for (const IPoolUser* u : users) collect(*u, m_polledObjList[i].Count);
    }
    users.clear();
    GetScene().FindObjectsOfType<IPoolUser>(users);
    for (const IPoolUser* u : users) collect(*u, 1);
    // An existing pool is raised to the wanted size, not enlarged by it: with 5 copies, a wish for
    // 8 adds 3 and a wish for 3 adds none.
    for (const PoolObject& w : wanted) {
        size_t i = 0;
        while (i < m_listOfLists.size() && PoolTag(i) != w.Object->Tag()) ++i;
        if (i == m_listOfLists.size()) {
            m_polledObjList.push_back(PoolObject{w.Object, w.Count});
            m_listOfLists.emplace_back();
        } else if (m_polledObjList[i].Count < w.Count) {
            m_polledObjList[i].Count = w.Count;
        }
        auto& pool = m_listOfLists[i];
        pool.reserve(static_cast<size_t>(m_polledObjList[i].Count) * 2);
        while (static_cast<int32_t>(pool.size()) < w.Count) {
            SceneObject* copy = MakeCopy(m_polledObjList[i].Object);
            if (copy == nullptr) break;
            pool.emplace_back(copy);
        }
    }
}

SceneObject* ObjectPooler::MakeCopy(const Template* t) {
    SceneObject* copy = GetScene().Instantiate(*t, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Being inactive is what marks a copy as free in GetObject.
    if (copy != nullptr) copy->SetActive(false);
    return copy;
}

// The first copy's tag counts if that copy still exists, otherwise the template's. The result is a
// reference, so the fallback string is static and outlives the call.
const std::string& ObjectPooler::PoolTag(size_t i) const {
    const auto& pool = m_listOfLists[i];
    if (!pool.empty() && pool.front()) return pool.front()->Tag();
    static const std::string none;
    const Template* t = m_polledObjList[i].Object;
    return t != nullptr ? t->Tag() : none;
}

// Pools match by tag, not by template address, so templates with equal tags share one pool. The
// copy comes back inactive and the caller must activate it, or the next request may return the
// same one. The result is null for a null template, or when no copy is free and the pool cannot
// grow.
SceneObject* ObjectPooler::GetPooledObject(const Template* obj) {
    if (obj == nullptr) return nullptr;
    for (size_t i = 0; i < m_listOfLists.size(); ++i) {
        if (PoolTag(i) == obj->Tag()) {
            listIndex = static_cast<int32_t>(i);
            return GetObject(m_listOfLists[i]);
        }
    }
    // No pool has this tag: a new pool of 5.
    m_polledObjList.push_back(PoolObject{obj, 5});
    std::vector<Handle<SceneObject>> pool;
    pool.reserve(10);
    for (int k = 0; k < 5; ++k) {
        if (SceneObject* copy = MakeCopy(obj)) pool.emplace_back(copy);
    }
    m_listOfLists.push_back(std::move(pool));
    auto& fresh = m_listOfLists.back();
    return fresh.empty() ? nullptr : fresh.front().Get();
}

size_t ObjectPooler::PoolSizeOf(const Template* obj) const {
    if (obj == nullptr) return 0;
    for (size_t i = 0; i < m_listOfLists.size(); ++i) {
        if (PoolTag(i) == obj->Tag()) return m_listOfLists[i].size();
    }
    return 0;
}

// Takes the first copy that exists and is inactive. Growth adds one copy of the template at
// listIndex, so listIndex must already name this pool, as GetPooledObject ensures.
SceneObject* ObjectPooler::GetObject(std::vector<Handle<SceneObject>>& pool) {
    for (auto& h : pool) {
        SceneObject* o = h.Get();
        if (o != nullptr && !o->ActiveInHierarchy()) return o;
    }
    if (!m_willGrow) return nullptr;
    if (listIndex < 0 || static_cast<size_t>(listIndex) >= m_polledObjList.size()) return nullptr;
    SceneObject* copy = MakeCopy(m_polledObjList[static_cast<size_t>(listIndex)].Object);
    if (copy != nullptr) pool.emplace_back(copy);
    return copy;
}

}  // namespace bt
