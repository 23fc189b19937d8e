#include "core/ObjectPooler.h"

#include "host/Log.h"
#include "host/Scene.h"

namespace bt {

void ObjectPooler::Reflect(Fields<ObjectPooler>& f) {
    f.Field("m_polledObjList", &ObjectPooler::m_polledObjList).Field("m_willGrow", &ObjectPooler::m_willGrow);
}

void ObjectPooler::OnCreate() {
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
    if (auto* bullets = GetScene().FindObjectOfType<IBulletPoolSource>()) {
        for (const auto& p : bullets->BulletPoolObjects()) m_polledObjList.push_back(p);
    }
    m_listOfLists.assign(m_polledObjList.size(), {});
    for (size_t i = 0; i < m_polledObjList.size(); ++i) {
        const PoolObject& entry = m_polledObjList[i];
        if (entry.Object == nullptr || entry.Count < 1) {
            Log::Error("object pool entry " + std::to_string(i) + " needs a template and a count of at least 1");
            continue;
        }
        auto& pool = m_listOfLists[i];
        pool.reserve(static_cast<size_t>(entry.Count) * 2);
        for (int32_t k = 0; k < entry.Count; ++k) {
            if (SceneObject* copy = MakeCopy(entry.Object)) pool.emplace_back(copy);
        }
    }
}

SceneObject* ObjectPooler::MakeCopy(const Template* t) {
    SceneObject* copy = GetScene().Instantiate(*t, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (copy != nullptr) copy->SetActive(false);
    return copy;
}

const std::string& ObjectPooler::PoolTag(size_t i) const {
    const auto& pool = m_listOfLists[i];
    if (!pool.empty() && pool.front()) return pool.front()->Tag();
    static const std::string none;
    const Template* t = m_polledObjList[i].Object;
    return t != nullptr ? t->Tag() : none;
}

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
