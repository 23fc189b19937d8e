/*
 * Moves an object back and forth while spinning it, through routines that advance once per frame.
 * After a random delay, StartCO either hands over to one endless sine routine or runs straight
 * legs one after another, reversing MoveDir before each. Picking up the object stops all of its
 * routines.
 */
#include "presentation/PingPongMotion.h"

#include <cmath>

#include "host/Engine.h"
#include "host/Scene.h"

namespace bt {

void PingPongMotion::Reflect(Fields<PingPongMotion>& f) {
    f.Field("MoveDir", &PingPongMotion::MoveDir)
        .Field("Speed", &PingPongMotion::Speed)
        .Field("TravelDistance", &PingPongMotion::TravelDistance)
        .Field("rotationSpeed", &PingPongMotion::rotationSpeed)
        .Field("IsSinWave", &PingPongMotion::IsSinWave);
}

namespace pingpong {

Routine Travel(Component& self, glm::vec3 moveDir, float speed, float travelDistance, float rotationSpeed) {
    GameTime& time = self.GetScene().GetEngine().Time();
    Transform& t = self.GetTransform();
    float travelled = 0.0f;
    // Ends on the first step that reaches the distance, so a leg can run slightly over. The length
    // of moveDir scales the speed too: at length 2 and speed 1, a distance of 0.5 takes about 0.25
    // seconds.
    while (travelled < travelDistance) {
        const float dt = time.DeltaTime();
        const glm::vec3 step = moveDir * speed * dt;
        t.SetPosition(t.Position() + step);
        travelled += glm::length(step);
        t.RotateLocal(glm::vec3(0, 1, 0), rotationSpeed * dt);
        co_await WaitFrame{};
    }
}

Routine TravelSin(Component& self, glm::vec3 moveDir, float travelDistance, float rotationSpeed) {
    GameTime& time = self.GetScene().GetEngine().Time();
    Transform& t = self.GetTransform();
    const glm::vec3 start = t.Position();
    float s = 0.0f;
    for (;;) {
        const float dt = time.DeltaTime();
        s += dt;
        // Computed from the start point, so errors do not build up. With a unit direction and
        // distance 0.5, the peak of 0.5 comes at about 1.57 seconds and a full cycle takes about
        // 6.28.
        t.SetPosition(start + moveDir * std::sin(s) * travelDistance);
        t.RotateLocal(glm::vec3(0, 1, 0), rotationSpeed * dt);
        co_await WaitFrame{};
    }
}

}  // namespace pingpong

void PingPongMotion::OnFirstFrame() { StartRoutine(StartCO()); }

Routine PingPongMotion::StartCO() {
    // Listening starts before the delay, so a pickup during the wait also stops the motion.
    if (EventManager* bus = EventManager::Instance.Get()) bus->AddListener(EVENT_TYPE::WEAPON_PICKED_UP, BindOnEvent(this));
    ThisTransform = &GetTransform();
    // Neighbours move out of step.
    co_await WaitSeconds{GetScene().GetEngine().CosmeticRng(CosmeticStream::TWEENS).Range(0.0f, 1.0f)};
    if (IsSinWave) {
        StartRoutine(TravelSinCO());
        co_return;
    }
    for (;;) {
        // Flipped before TravelCO reads it, so the first leg runs against the configured
        // direction: (0, 1, 0) starts downwards.
        MoveDir = -MoveDir;
        co_await StartRoutine(TravelCO());
    }
}

Routine PingPongMotion::TravelCO() { return pingpong::Travel(*this, MoveDir, Speed, TravelDistance, rotationSpeed); }

Routine PingPongMotion::TravelSinCO() { return pingpong::TravelSin(*this, MoveDir, TravelDistance, rotationSpeed); }

void PingPongMotion::OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam&) {
    // Other objects' pickups arrive here too, so the sender's owner must match.
    if (Event_Type == EVENT_TYPE::WEAPON_PICKED_UP && Sender != nullptr && Sender->Owner() == Owner()) StopAllRoutines();
}

}  // namespace bt
