/*
 * Turns a particle hit on an untagged object into an event that carries the object as its
 * parameter.
 */
#include "pickups/PutOnFire.h"

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/Statics.h"

namespace bt {

void PutOnFire::OnParticleHit(SceneObject& other) {
    if (other.Tag() != Tags::UNTAGGED) return;
    const GameManager* level = GameManager::Instance.Get();
    // With no level there is no burning record to ask, so every such hit posts the event.
    if (level != nullptr && level->IsOnFire(&other)) return;
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->PostNotification(EVENT_TYPE::ENVIRONMENT_ON_FIRE, this, Handle<SceneObject>(&other));
    }
}

}  // namespace bt
