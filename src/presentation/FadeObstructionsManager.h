#pragma once
// The obstruction fader that FadeToMe registers with: it fades every
// renderer in the way, particle effects too, by the alpha of the renderer's
// own material, and traces each look-up ("change", "unchange") on the debug
// log (shown with BT_DEBUG_LOG=1).

#include "presentation/FadeObstructingObjects.h"

namespace bt {

class FadeObstructionsManager final : public FadeObstructingObjects<FadeObstructionsManager> {
public:
    static constexpr FadeVariant VARIANT = FadeVariant::FADE_OBSTRUCTIONS_MANAGER;
    static constexpr bool SKIPS_PARTICLE_SYSTEMS = false;
    static constexpr bool SWAPS_MATERIALS = false;
    static constexpr bool LOGS_STEPS = true;

    static void Reflect(Fields<FadeObstructionsManager>& f);
};

}  // namespace bt
