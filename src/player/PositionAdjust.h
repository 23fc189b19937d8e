#pragma once
// Sets the character's holding pose for the weapon in hand: the animator's
// weapon number, and for everything but a pistol a body turned aside with
// the head looking back along the aim (the upper-body aim adds the same
// turn). Listens to a weapon being taken and to a weapon chosen on the HUD.

#include <cstdint>

#include "core/EventManager.h"
#include "core/Statics.h"
#include "host/Component.h"
#include "host/Handle.h"
#include "host/Reflection.h"

namespace bt {

class Animator;
class PlayerAim;

class PositionAdjust : public Component {
public:
    static void Reflect(Fields<PositionAdjust>&) {}

    // The body's turn (degrees) and the head and body look values of the
    // two-handed holding pose.
    static constexpr float HOLD_YAW = 54.0f;
    static constexpr float HOLD_HEAD = -0.8f;
    static constexpr float HOLD_BODY = 0.6f;

    // On the character's own object, found when created.
    Handle<Animator> m_animator;
    Handle<PlayerAim> m_characterLookAt;

    void AdjustPosition(WEAPON_TYPE Weapon_Type, int32_t AnimatorInt);
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
};

}  // namespace bt
