#include "pickups/PowerUpItem.h"

#include <cmath>

#include "core/Statics.h"

namespace bt {

void PowerUpItem::Reflect(Fields<PowerUpItem>& f) { ReflectPowerUpItemFields(f); }

void PowerUpItem::OnCreate() { m_renderer = GetComponentInChildren<MeshRenderer>(true); }

void PowerUpItem::OnEnable() {
    // A copy the pool hands out again is a new drop: its ring shows, whatever
    // the touches of its last use did to it.
    if (SceneObject* ring = RingEffect.Get()) ring->SetActive(true);
    StartRoutine(DestroyCO());
}

void PowerUpItem::OnDisable() { StopAllRoutines(); }

void PowerUpItem::OnFirstFrame() {
    m_singleBlinkTime = 1.0f / m_blinksPerSecond;
    m_blinkWait = WaitSeconds{m_singleBlinkTime};
}

Routine PowerUpItem::DestroyCO() {
    // Shown again first: the copy may have gone back to its pool in a
    // hidden blink phase.
    if (MeshRenderer* r = m_renderer.Get()) r->SetEnabled(true);
    co_await WaitSeconds{m_lifeTime - m_blinkTime};
    // Without blink phases (no blinks per second) the pickup simply lasts
    // its lifetime.
    if (!(m_singleBlinkTime > 0.0f) || !std::isfinite(m_singleBlinkTime)) {
        co_await WaitSeconds{m_blinkTime};
        Owner()->SetActive(false);
        co_return;
    }
    float t = 0.0f;
    bool visible = false;
    for (;;) {
        if (t > m_blinkTime) {
            Owner()->SetActive(false);
            co_return;
        }
        t += m_singleBlinkTime;
        if (MeshRenderer* r = m_renderer.Get()) r->SetEnabled(visible);
        visible = !visible;
        co_await m_blinkWait;
    }
}

bool PowerUpItem::TouchedByPlayer(const SceneObject& other) const {
    return Owner()->ActiveInHierarchy() && other.Tag() == Tags::PLAYER;
}

void PowerUpItem::AnnounceTouch(float PowerUpManagerEnemy::*onGroundCounter, EVENT_TYPE event) {
    if (PowerUpManagerEnemy* drops = PowerUpManagerEnemy::Instance.Get()) drops->*onGroundCounter -= Amount;
    if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(event, this, Amount);
    HideRing();
}

void PowerUpItem::HideRing() {
    if (SceneObject* ring = RingEffect.Get()) ring->SetActive(false);
}

}  // namespace bt
