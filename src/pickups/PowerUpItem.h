#pragma once
// What coins, health and ammunition pickups share: a lifetime that starts
// each time the pickup is activated (also when the pool hands it out again),
// after which it blinks for a while and goes back to its pool. Health and
// ammunition pickups may carry a highlight ring that a touch hides.

#include <string_view>

#include "core/EventManager.h"
#include "enemies/PowerUpManagerEnemy.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/render/MeshRenderer.h"

namespace bt {

class PowerUpItem : public Component {
public:
    static void Reflect(Fields<PowerUpItem>& f);

    // The highlight ring; may be absent.
    Handle<SceneObject> RingEffect;
    // The first renderer of the pickup or its children: the one that blinks.
    Handle<MeshRenderer> m_renderer;
    // Seconds from activation to the end of the blinking.
    float m_lifeTime = 10.0f;
    // Seconds of blinking at the end of the lifetime.
    float m_blinkTime = 3.0f;
    // Blink phases per second.
    float m_blinksPerSecond = 4.0f;
    // Coins, health points or rounds the pickup is worth.
    float Amount = 1.0f;
    float m_singleBlinkTime = 0.0f;
    WaitSeconds m_blinkWait;

    Routine DestroyCO();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFirstFrame() override;

    // A touch that counts: a collider tagged "Player", while the pickup is
    // still in play (contacts of one step can arrive after it was taken).
    bool TouchedByPlayer(const SceneObject& other) const;
    // The health and ammunition pickups' answer to a touch: the drop
    // manager's counter falls by the amount, the event announces the amount,
    // the ring goes out. Whoever takes the pickup deactivates it.
    void AnnounceTouch(float PowerUpManagerEnemy::*onGroundCounter, EVENT_TYPE event);
    void HideRing();
};

// The base fields, for the tables of the derived classes.
template <typename T>
void ReflectPowerUpItemFields(Fields<T>& f) {
    f.template Field<Handle<SceneObject>>("RingEffect", &T::RingEffect).Optional()
        .template Field<float>("m_lifeTime", &T::m_lifeTime)
        .template Field<float>("m_blinkTime", &T::m_blinkTime)
        .template Field<float>("m_blinksPerSecond", &T::m_blinksPerSecond)
        .template Field<float>("Amount", &T::Amount);
}

}  // namespace bt
