#pragma once
// The banner announcing the unlocked next level. It plays once, on its first
// frame, with a slow-motion dip: slow down to 0.1, play out, then speed back
// up from 0.1 and switch itself off.

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/PanelAnimator.h"

namespace bt {

class NextLevelText : public Component {
public:
    static void Reflect(Fields<NextLevelText>& f);

    static constexpr const char* CLOSE_T = "Close_t";
    static constexpr float SLOMO_FACTOR = 0.1f;

    // Its own animator, found when created.
    Handle<PanelAnimator> m_anim;

    // Plays it out and switches it off at once (ends its routine).
    void CloseText();

    Routine NextLevelTextCO();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
};

}  // namespace bt
