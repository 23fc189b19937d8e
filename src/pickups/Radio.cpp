/*
 * Runs one collection per activation: enabling shows and arms the object, the first player contact
 * counts it, posts the event and starts the sound, and a routine deactivates the object once the
 * sound stops. m_collected closes the cycle until the next activation, while m_timesCollected
 * keeps growing.
 */
#include "pickups/Radio.h"

#include <vector>

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/Statics.h"
#include "host/SceneObject.h"
#include "host/render/MeshRenderer.h"
#include "host/world/PhysicsSystem.h"

namespace bt {

void Radio::OnCreate() { m_audio = GetComponent<AudioSource>(); }

void Radio::OnEnable() {
    m_collected = false;
    SetShown(true);
}

void Radio::OnTriggerEntered(SceneObject& other) {
    if (m_collected || !Owner()->ActiveInHierarchy() || other.Tag() != Tags::PLAYER) return;
    // Set before the event goes out, so a further contact during the notification or the clip is
    // turned away by the check above.
    m_collected = true;
    ++m_timesCollected;
    if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::ON_RADIO_COLLECTED, this);
    if (GameManager* level = GameManager::Instance.Get()) level->m_IsRadioAvaliable = false;
    AudioSource* audio = m_audio.Get();
    if (audio != nullptr) {
        // A looping source would not stop by itself, and the routine would wait without end.
        audio->loop = false;
        audio->Play();
    }
    // Without a clip to wait for it goes at once.
    if (audio == nullptr || !audio->IsPlaying()) {
        Owner()->SetActive(false);
        return;
    }
    // Hides the parts but leaves the object active, since the routine and the sound still need it.
    SetShown(false);
    StartRoutine(GoWhenPlayedCO());
}

Routine Radio::GoWhenPlayedCO() {
    // The mixer ends the voice when its clip has run out (and holds it while
    // the game is paused).
    do {
        co_await WaitFrame{};
    } while (m_audio.Get() != nullptr && m_audio->IsPlaying());
    Owner()->SetActive(false);
}

void Radio::SetShown(bool shown) {
    std::vector<MeshRenderer*> renderers;
    Owner()->GetComponentsInChildren<MeshRenderer>(renderers, true);
    for (MeshRenderer* r : renderers) r->SetEnabled(shown);
    std::vector<Collider*> colliders;
    Owner()->GetComponentsInChildren<Collider>(colliders, true);
    for (Collider* c : colliders) c->SetEnabled(shown);
}

}  // namespace bt
