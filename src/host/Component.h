#pragma once
// Behaviour components: the game's logic attached to scene objects. The
// engine calls the lifecycle moments below; each is a virtual member with an
// empty default.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ComponentArena.h"
#include "host/Handle.h"
#include "host/InlineVector.h"
#include "host/Routine.h"

namespace bt {

class SceneObject;
class Scene;
class Transform;
class Engine;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;
    // Components of one size share slabs (see ComponentArena).
    static void* operator new(std::size_t size) { return ComponentArena::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { ComponentArena::Release(p, size); }

    SceneObject* Owner() const { return m_owner; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    const std::string& TypeName() const { return m_typeName; }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const { return !m_destroyed && m_enabledCalled; }
    bool HasHadFirstFrame() const { return m_started; }

    // Components on the same object, its children or its parents.
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    // Timed routines owned by this component. Starting one runs it up to its
    // first wait inside this call.
    RoutineHandle StartRoutine(Routine routine);
    void StopAllRoutines();
    void StopRoutine(const RoutineHandle& routine);

    // Scheduled operations: calls the named operation of this component after
    // the given game seconds. The name must be one of the class's operations.
    void Invoke(std::string_view operation, float seconds);
    // Same, with an explicit callable; the name is for the log and IsInvoking.
    void ScheduleCall(std::string_view name, float seconds, std::function<void()> call);
    void CancelInvoke();
    bool IsInvoking() const;

protected:
    // Lifecycle moments, in the order the engine calls them.
    friend class Scene;
    friend class Engine;
    friend class SceneObject;
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    // The per-frame moments a class does not override mark themselves idle on
    // their first call, so the scene stops calling them.
    virtual void OnPhysicsStep() { m_idleHooks |= HOOK_PHYSICS_STEP; }
    virtual void OnFrame() { m_idleHooks |= HOOK_FRAME; }
    virtual void OnLateFrame() { m_idleHooks |= HOOK_LATE_FRAME; }
    virtual void OnDisable() {}
    virtual void OnDestroyed() {}
    virtual void OnTriggerEntered(SceneObject& /*other*/) {}
    virtual void OnTriggerExited(SceneObject& /*other*/) {}
    virtual void OnCollisionEntered(SceneObject& /*other*/) {}
    virtual void OnParticleHit(SceneObject& /*other*/) {}
    virtual void OnAnimatorMoved() { m_idleHooks |= HOOK_ANIMATOR_MOVED; }
    virtual void OnSceneLoaded(int /*buildIndex*/) {}

public:
    // Engine-side entry points for the callbacks raised by the world layer.
    void RaiseTriggerEntered(SceneObject& other) { OnTriggerEntered(other); }
    void RaiseTriggerExited(SceneObject& other) { OnTriggerExited(other); }
    void RaiseCollisionEntered(SceneObject& other) { OnCollisionEntered(other); }
    void RaiseParticleHit(SceneObject& other) { OnParticleHit(other); }
    void RaiseAnimatorMoved() { OnAnimatorMoved(); }
    // False once this component's class turned out to have no animator-moved step.
    bool TakesAnimatorMoved() const { return (m_idleHooks & HOOK_ANIMATOR_MOVED) == 0; }

    // What the UI system found this component's class to be (canvas, graphic,
    // pointer handler, ...), as its own bits; 0 until it looked. A
    // component's class never changes, so the UI works it out once instead
    // of casting every component on every layout.
    uint16_t UiKinds() const { return m_uiKinds; }
    void SetUiKinds(uint16_t kinds) { m_uiKinds = kinds; }

private:
    friend class RoutineScheduler;
    // The flags the scene's per-frame passes read come first, within a few
    // bytes of the virtual table pointer, so a pass over thousands of
    // components mostly finds them in the cache line its call loads anyway.
    bool m_enabled = true;
    bool m_created = false;     // OnCreate has run
    bool m_started = false;     // OnFirstFrame has run
    bool m_enabledCalled = false;  // between OnEnable and OnDisable
    bool m_awaitingFirstFrame = false;  // listed for its first frame step
    bool m_destroyed = false;
    bool m_typeMatched = false;  // found by a search by type (see Scene::MatchesOf)
    static constexpr uint8_t HOOK_PHYSICS_STEP = 1, HOOK_FRAME = 2, HOOK_LATE_FRAME = 4, HOOK_ANIMATOR_MOVED = 8;
    uint8_t m_idleHooks = 0;    // HOOK_* bits of moments found not overridden
    uint8_t m_parkedHooks = 0;  // HOOK_* bits of moments whose list it left while inactive
    uint16_t m_uiKinds = 0;
    SceneObject* m_owner = nullptr;
    // This component's routines that the scheduler still holds; room for a
    // couple inside the component, so a component's first routine (an
    // enemy's first hit flash, say) allocates nothing in the middle of play.
    InlineVector<RoutineState*, 2> m_routines;
    std::string m_typeName;
    uint64_t m_order = 0;       // creation order in the scene (attach order)
};

}  // namespace bt
