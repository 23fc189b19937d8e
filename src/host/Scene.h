#pragma once
// The scene: owns every live scene object (those of the current scene and
// the persistent ones that survive scene loads), creates them from data,
// finds them, and calls the lifecycle moments of their components.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "host/Reflection.h"
#include "host/SceneObject.h"

namespace bt {

class Engine;
class Template;

class Scene {
public:
    explicit Scene(Engine* engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& GetEngine() const { return *m_engine; }
    const std::string& Name() const { return m_name; }
    int BuildIndex() const { return m_buildIndex; }

    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Instantiates a template; the copy is created (callbacks included) at once.
    SceneObject* Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                             Transform* parent = nullptr);
    SceneObject* Instantiate(const Template& t) { return Instantiate(t, glm::vec3(0.0f), glm::quat(1, 0, 0, 0)); }
    // Builds objects from a JSON object tree; "" or a line naming the file,
    // object, component and field that is wrong.
    std::string BuildFromJson(const nlohmann::json& objects, const std::string& file,
                              std::vector<SceneObject*>* roots = nullptr);

    // Destroyed at the end of the frame.
    void Destroy(SceneObject* obj);
    void Destroy(Component* c);
    // Callbacks and handles now; memory at the end of the frame.
    void DestroyImmediate(SceneObject* obj);
    void DestroyImmediate(Component* c);
    // The object (a root; a child's root is used) survives scene loads.
    void MarkPersistent(SceneObject* obj);

    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : m_components) {
            if (c->m_destroyed) continue;
            if (!includeInactive && !c->Owner()->ActiveInHierarchy()) continue;
            if (auto* t = dynamic_cast<T*>(c)) return t;
        }
        return nullptr;
    }
    template <typename T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (Component* c : m_components) {
            if (c->m_destroyed) continue;
            if (!includeInactive && !c->Owner()->ActiveInHierarchy()) continue;
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        }
    }
    // Active objects only.
    SceneObject* FindWithTag(std::string_view tag) const;
    void FindObjectsWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    SceneObject* Find(std::string_view name) const;
    // Also inactive objects; a '/'-separated path from a root.
    SceneObject* FindByPath(std::string_view path) const;

    size_t ObjectCount() const;
    size_t ComponentCount() const { return m_components.size(); }

    // ---- engine side ----
    void RunFirstFrames();
    void RunPhysicsStep();
    void RunFrame();
    void RunLateFrame();
    void FlushDestroyed();
    void UnloadNonPersistent();
    void NotifySceneLoaded();
    void SetIdentity(std::string name, int buildIndex) {
        m_name = std::move(name);
        m_buildIndex = buildIndex;
    }
    void DestroyAll();

    // Called by SceneObject and Component.
    void OnComponentAttached(Component* c);
    void OnActiveChanged(SceneObject* obj, bool nowActive);
    void OnEnabledChanged(Component* c);

private:
    void Activate(Component* c);
    void Deactivate(Component* c, bool objectDeactivated);
    void DestroyObjectNow(SceneObject* obj);
    void DestroyComponentNow(Component* c);
    SceneObject* BuildTree(const nlohmann::json& j, Transform* parent, const std::string& file,
                           const glm::vec3* position, const glm::quat* rotation, std::string& err);
    SceneObject* BuildObject(const nlohmann::json& j, Transform* parent, const std::string& path,
                             struct BuildState& st, std::string& err);
    std::string BindAll(BuildState& st);
    void FinishBuild(BuildState& st, Transform* parent, bool failed);

    Engine* m_engine;
    std::string m_name;
    int m_buildIndex = -1;
    uint64_t m_nextId = 1;
    std::vector<std::unique_ptr<SceneObject>> m_objects;   // every object, the destroyed until the frame ends
    std::vector<Component*> m_components;                  // every component, creation order
    // Per-frame callers in creation order; a component leaves a list once its
    // class turns out not to override that moment, or when it is destroyed.
    std::vector<Component*> m_physicsStepCallers;
    std::vector<Component*> m_frameCallers;
    std::vector<Component*> m_lateFrameCallers;
    static void RunEach(std::vector<Component*>& callers, uint8_t idleBit, void (Component::*moment)());
    std::vector<Component*> m_pendingFirstFrame;           // enabled, awaiting their first frame
    std::vector<std::unique_ptr<Component>> m_graveyard;   // destroyed, freed at frame end
    size_t m_objectsAwaitingFree = 0;  // destroyed, still listed until the frame ends
    std::vector<SceneObject*> m_toDestroy;
    std::vector<Component*> m_componentsToDestroy;
    int m_building = 0;  // while > 0, new components wait for their creation step
    std::vector<Component*> m_builtComponents;
};

}  // namespace bt
