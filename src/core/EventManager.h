#pragma once
// The event bus. Components post events with themselves as sender and at
// most one parameter; every listener of that event is called at once, in the
// order it subscribed. The bus survives scene loads and forgets every
// listener after each one; components subscribe again on their first frame.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <variant>

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Handle.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"

namespace bt {

enum class EVENT_TYPE : int32_t {
    GAME_INIT = 0,
    GAME_OVER = 1,
    AMMO_CHANGE = 2,
    HEALTH_CHANGE = 3,
    DEAD = 4,
    WEAPON_PICKED_UP = 5,
    WEAPON_CHANGED = 6,
    WEAPON_HOLDER_FULL = 7,
    ENEMY_DEAD = 8,
    ENEMY_ON_FIRE = 9,
    ENEMY_OUT_OF_FLAMES = 10,
    ENEMIES_OUT_OF_FLAMES = 11,
    ENEMY_IN_BLAST_RADIUS = 12,
    BUILDING_FADE = 13,
    PLAYER_DEAD = 14,
    SPECIAL_POWERUP_POOLED = 15,
    NORMAL_POWERUP_POOLED = 16,
    CAMERA_BACK = 17,
    HEALTH_PICKEDUP = 18,
    AMMO_PICKEDUP = 19,
    LOW_AMMO = 20,
    LOW_HEALTH = 21,
    WIN = 22,
    ENVIRONMENT_ON_FIRE = 23,
    ON_RADIO_COLLECTED = 24,
    CONTINUE_GAME = 25,
    GAME_PAUSED = 26,
};

// The one optional parameter of an event: empty, a boolean, an integer, a
// float, a vector, a scene object or a component (the weapon of
// WEAPON_CHANGED).
using EventParam =
    std::variant<std::monostate, bool, int32_t, float, glm::vec3, Handle<SceneObject>, Handle<Component>>;

// A listener: a callable bound to the component that owns it. The entry
// holds its owner's handle, so a listener whose owner has been destroyed (in
// the middle of a level, or with its scene before the bus is cleared) reads
// as empty: dispatch skips it and RemoveRedundancies drops it.
class OnEvent {
public:
    using Function = std::function<void(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param)>;
    OnEvent() = default;
    OnEvent(Component* owner, Function call) : m_owner(owner), m_call(std::move(call)) {}

    // False for an entry without a callable or whose owner is gone.
    explicit operator bool() const { return m_call && m_owner; }
    Component* Owner() const { return m_owner.Get(); }
    void operator()(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param) const {
        m_call(Event_Type, Sender, Param);
    }

private:
    Handle<Component> m_owner;
    Function m_call;
};

// Binds a component's own OnEvent member as a listener owned by it.
template <typename T>
OnEvent BindOnEvent(T* component) {
    return OnEvent(component, [component](EVENT_TYPE e, Component* sender, const EventParam& p) {
        component->OnEvent(e, sender, p);
    });
}

class EventManager : public Component {
public:
    static void Reflect(Fields<EventManager>&) {}
    static inline Handle<EventManager> Instance;

    // Lists live in a deque so that a listener added during a dispatch never
    // moves the one being called.
    std::map<EVENT_TYPE, std::deque<OnEvent>> Listeners;

    void AddListener(EVENT_TYPE Event_Type, OnEvent Listener);
    // Param2 is accepted and never delivered.
    void PostNotification(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param = {},
                          const EventParam& Param2 = {});
    void RemoveEvent(EVENT_TYPE Event_Type);
    void RemoveRedundancies();

protected:
    void OnCreate() override;
    void OnSceneLoaded(int buildIndex) override;
};

}  // namespace bt
