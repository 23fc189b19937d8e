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
    m_collected = true;
    if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::ON_RADIO_COLLECTED, this);
    if (GameManager* level = GameManager::Instance.Get()) level->m_IsRadioAvaliable = false;
    float playing = 0.0f;
    if (AudioSource* audio = m_audio.Get(); audio != nullptr && audio->clip != nullptr) {
        audio->loop = false;
        audio->Play();
        playing = audio->clip->Length();
    }
    SetShown(false);
    StartRoutine(GoWhenPlayedCO(playing));
}

Routine Radio::GoWhenPlayedCO(float seconds) {
    // The sound plays in real time, whatever slow motion does to the game.
    if (seconds > 0.0f) co_await WaitRealSeconds{seconds};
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
