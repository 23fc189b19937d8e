/*
 * Turns shake requests into routines that nudge the camera's local position a little each frame.
 * The component stays published from creation to destruction so that gameplay can call Shake, and
 * it also listens for enemy deaths; both paths end in StartShake.
 */
#include "camera/CameraShake.h"

#include <algorithm>

#include "host/Engine.h"
#include "host/Published.h"
#include "host/Random.h"
#include "host/Scene.h"
#include "host/Transform.h"

namespace bt {

void CameraShake::OnCreate() { Published<ICameraShake>::Set(this); }

void CameraShake::OnDestroyed() { Published<ICameraShake>::Clear(this); }

void CameraShake::OnFirstFrame() {
    if (EventManager* bus = EventManager::Instance.Get()) bus->AddListener(EVENT_TYPE::ENEMY_DEAD, BindOnEvent(this));
}

void CameraShake::OnEvent(EVENT_TYPE Event_Type, Component*, const EventParam&) {
    if (Event_Type == EVENT_TYPE::ENEMY_DEAD) Shake(DEATH_SHAKE_AMOUNT, DEATH_SHAKE_TIME, DEATH_SHAKE_SPEED);
}

void CameraShake::Shake(float _amount, float _time, float _speed) {
    if (!Owner()->ActiveInHierarchy()) return;
    StartRoutine(StartShake(_amount, _time, _speed));
}

Routine CameraShake::StartShake(float _amount, float _time, float _speed) {
    Engine& engine = GetScene().GetEngine();
    // The jolts are cosmetic: they draw from their own stream, so a shake
    // never changes what a seed plays.
    Random& rng = engine.CosmeticRng(CosmeticStream::CAMERA);
    Transform& t = GetTransform();
    float elapsed = 0.0f;
    while (elapsed < _time) {
        const float dt = engine.Time().DeltaTime();
        const glm::vec3 target = t.LocalPosition() + rng.InsideUnitSphere() * _amount;
        // The share of the way covered this frame, capped at 1 so that a long frame cannot
        // overshoot the target: speed 3 with a 0.02 s frame gives 0.06.
        const float k = std::min(dt * _speed, 1.0f);
        t.SetLocalPosition(t.LocalPosition() + (target - t.LocalPosition()) * k);
        elapsed += dt;
        _amount -= dt;
        co_await WaitFrame{};
    }
}

}  // namespace bt
