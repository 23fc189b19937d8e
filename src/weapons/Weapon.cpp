#include "weapons/Weapon.h"

#include "audio/AudioManager.h"
#include "core/EventManager.h"
#include "host/Transform.h"

namespace bt {

void Weapon::Reflect(Fields<Weapon>& f) { ReflectWeaponFields(f); }

void Weapon::ActivateWeapon() {
    // The listeners (the hand, the pose) run before the post returns, so the
    // weapon is already parented to the hand when its local pose is reset.
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->PostNotification(EVENT_TYPE::WEAPON_PICKED_UP, this, weaponAnimatorInt);
    }
    Transform& t = GetTransform();
    t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.SetLocalPosition(glm::vec3(0.0f));
    t.SetLocalRotation(EulerDegrees(adjustVector));
}

void Weapon::PlaySound() {
    AudioManager* audio = AudioManager::Instance.Get();
    const std::string_view name = FireSoundName(weaponType);
    if (audio == nullptr || name.empty()) return;
    if (loopedSound) {
        audio->PlayLoopedWeapon(std::string(name));
    } else {
        audio->PlayPlayerFX(std::string(name), false);
    }
}

void Weapon::PlayEmptySound() {
    if (AudioManager* audio = AudioManager::Instance.Get()) audio->PlayPlayerFX(std::string(Statics::EMPTY_CLIP_FX), false);
}

}  // namespace bt
