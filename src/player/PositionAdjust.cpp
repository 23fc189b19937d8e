/*
 * Two events lead to AdjustPosition and differ in where the weapon is found. A change carries it
 * as a component handle in the parameter and takes the animator number from the weapon; a pick-up
 * looks for it on the sender's object and takes the number from the parameter. AdjustPosition then
 * sets the animator and the upper-body aim together, as the two turns belong to one pose.
 */
#include "player/PositionAdjust.h"

#include <cmath>
#include <optional>

#include "host/SceneObject.h"
#include "host/animation/Animator.h"
#include "player/IWeaponPose.h"
#include "player/PlayerAim.h"

namespace bt {

namespace {
// The weapon number carried by a pick-up: an integer, or a float that
// holds a whole number; anything else is no number.
std::optional<int32_t> WholeNumber(const EventParam& p) {
    if (const int32_t* i = std::get_if<int32_t>(&p)) return *i;
    // 3.0 passes as 3, while 3.5 is refused. The bound is 2 to the power 31, because converting a
    // float beyond the int32 range is undefined.
    if (const float* f = std::get_if<float>(&p); f != nullptr && std::isfinite(*f) && std::floor(*f) == *f &&
                                                 std::abs(*f) < 2147483648.0f) {
        return static_cast<int32_t>(*f);
    }
    return std::nullopt;
}
}  // namespace

void PositionAdjust::OnCreate() {
    m_animator = GetComponent<Animator>();
    m_characterLookAt = GetComponent<PlayerAim>();
}

void PositionAdjust::OnFirstFrame() {
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->AddListener(EVENT_TYPE::WEAPON_PICKED_UP, BindOnEvent(this));
        bus->AddListener(EVENT_TYPE::WEAPON_CHANGED, BindOnEvent(this));
    }
}

void PositionAdjust::OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param) {
    switch (Event_Type) {
        case EVENT_TYPE::WEAPON_CHANGED: {
            const Handle<Component>* h = std::get_if<Handle<Component>>(&Param);
            // The cast gives null for an empty handle and for a component without a pose; the
            // event then changes nothing.
            const auto* weapon = h != nullptr ? dynamic_cast<const IWeaponPose*>(h->Get()) : nullptr;
            if (weapon != nullptr) AdjustPosition(weapon->PoseWeaponType(), weapon->PoseAnimatorInt());
            break;
        }
        case EVENT_TYPE::WEAPON_PICKED_UP: {
            if (Sender == nullptr) break;
            const auto* weapon = Sender->Owner()->GetComponent<IWeaponPose>();
            const std::optional<int32_t> number = WholeNumber(Param);
            if (weapon != nullptr && number) AdjustPosition(weapon->PoseWeaponType(), *number);
            break;
        }
        default: break;
    }
}

void PositionAdjust::AdjustPosition(WEAPON_TYPE Weapon_Type, int32_t AnimatorInt) {
    // Either component may be missing; the other one still gets its part of the pose.
    Animator* animator = m_animator.Get();
    PlayerAim* aim = m_characterLookAt.Get();
    if (animator != nullptr) animator->SetInteger("WeaponType_int", AnimatorInt);
    const bool pistol = Weapon_Type == WEAPON_TYPE::PISTOL;
    // The pistol case writes zeros, so changing back to a pistol clears the turn left by a
    // two-handed weapon.
    if (aim != nullptr) aim->additionalRotation.y = pistol ? 0.0f : HOLD_YAW;
    if (animator != nullptr) {
        animator->SetFloat("Head_Horizontal_f", pistol ? 0.0f : HOLD_HEAD);
        animator->SetFloat("Body_Horizontal_f", pistol ? 0.0f : HOLD_BODY);
    }
}

}  // namespace bt
