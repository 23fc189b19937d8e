#pragma once
// A zombie standing in the menu scene as dressing: gives its animator the
// idle pose "Idle_Int", a configured one or one of 1..4 at random (a
// cosmetic draw: the menu's look never touches gameplay's stream).

#include <cstdint>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/animation/Animator.h"

namespace bt {

class StartSceneZombie : public Component {
public:
    static void Reflect(Fields<StartSceneZombie>& f);

    static constexpr const char* IDLE_INT = "Idle_Int";
    static constexpr int32_t FIRST_POSE = 1, LAST_POSE = 4;

    Handle<Animator> m_anim;  // on the same object or below it
    int32_t m_animInt = 1;
    bool randomize = false;

protected:
    void OnCreate() override;
};

}  // namespace bt
