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

    // Searches by type, in creation order. What a type matches is kept: a
    // search looks only at the components attached since the previous one,
    // and starts over only when a component it had found is destroyed; so
    // repeated searches cost their matches, not the whole scene. Whether an
    // object is active is looked at on each search.
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const TypeMatch& m : MatchesOf(&TYPE_KEY<T>, &CastTo<T>)) {
            if (includeInactive || m.component->Owner()->ActiveInHierarchy()) return static_cast<T*>(m.cast);
        }
        return nullptr;
    }
    template <typename T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (const TypeMatch& m : MatchesOf(&TYPE_KEY<T>, &CastTo<T>)) {
            if (includeInactive || m.component->Owner()->ActiveInHierarchy()) out.push_back(static_cast<T*>(m.cast));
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
    // One component a type matched, and the component seen as that type.
    struct TypeMatch {
        Component* component;
        void* cast;
    };
    template <typename T>
    static inline constexpr char TYPE_KEY = 0;  // its address names T
    template <typename T>
    static void* CastTo(Component* c) {
        return dynamic_cast<T*>(c);
    }
    const std::vector<TypeMatch>& MatchesOf(const void* key, void* (*cast)(Component*)) const;
    struct TypeMatches {
        const void* key;
        uint64_t removals;   // m_matchedRemovals when last brought up to date
        uint64_t lastOrder;  // the newest component looked at
        std::vector<TypeMatch> matches;
    };
    mutable std::vector<TypeMatches> m_typeMatches;
    // Bumped when a component some search had found is destroyed.
    uint64_t m_matchedRemovals = 0;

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

    // One per-frame moment's callers: creation order, by the order number
    // each component gets when attached. Entries of a pass that left the
    // list are null until the pass ends (their order stays, so the list
    // stays searchable). Components that are not active and enabled are
    // parked off the list and put back in their place when enabled again,
    // so a pool of inactive objects costs the frame nothing.
    //
    // A component that comes back is not inserted into the list there and
    // then (a mass spawn from a pool would move the whole list once per
    // component): it waits in `returning`, in any order, and those are
    // sorted and merged into the list in one go before its next pass. One
    // that comes back during a pass behind the running component (so the
    // pass must still call it) waits in `joining`, a heap by order that the
    // pass walks side by side with the list, and moves on to `returning`
    // once called.
    struct Caller {
        uint64_t order;
        Component* component;
    };
    struct CallerList {
        std::vector<Caller> callers;
        uint8_t hook;                 // the Component::HOOK_* bit of the moment
        size_t walk = SIZE_MAX;       // index of the next caller of the list during a pass
        uint64_t running = 0;         // order of the running caller during a pass
        size_t holes = 0;             // null entries left by the running pass
        std::vector<Caller> returning;  // back from sleep, merged before the next pass
        std::vector<Caller> joining;    // back during the pass, still to be called by it (min-heap)
    };
    void RunEach(CallerList& list, void (Component::*moment)());
    void Unpark(Component* c);
    static void InsertCaller(CallerList& list, Component* c);
    static void MergeReturning(CallerList& list);
    static bool JoinsLater(const Caller& a, const Caller& b);

    Engine* m_engine;
    std::string m_name;
    int m_buildIndex = -1;
    uint64_t m_nextId = 1;
    uint64_t m_nextOrder = 1;
    std::vector<std::unique_ptr<SceneObject>> m_objects;   // every object, the destroyed until the frame ends
    std::vector<Component*> m_components;                  // every component, creation order
    // Per-frame callers in creation order; a component leaves a list for good
    // once its class turns out not to override that moment, or when it is
    // destroyed, and for a while when it is inactive or disabled.
    CallerList m_physicsStepCallers{{}, Component::HOOK_PHYSICS_STEP};
    CallerList m_frameCallers{{}, Component::HOOK_FRAME};
    CallerList m_lateFrameCallers{{}, Component::HOOK_LATE_FRAME};
    std::vector<Component*> m_pendingFirstFrame;           // enabled, awaiting their first frame
    std::vector<std::unique_ptr<Component>> m_graveyard;   // destroyed, freed at frame end
    size_t m_objectsAwaitingFree = 0;  // destroyed, still listed until the frame ends
    std::vector<SceneObject*> m_toDestroy;
    std::vector<Component*> m_componentsToDestroy;
    int m_building = 0;  // while > 0, new components wait for their creation step
    std::vector<Component*> m_builtComponents;
};

}  // namespace bt
