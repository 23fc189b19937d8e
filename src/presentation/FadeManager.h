#pragma once
// The obstruction fader that FadeToMe1 registers with: it leaves particle
// effects alone and swaps the renderer's material while an object is faded.

#include "presentation/FadeObstructingObjects.h"

namespace bt {

class FadeManager final : public FadeObstructingObjects<FadeManager> {
public:
    static constexpr FadeVariant VARIANT = FadeVariant::FADE_MANAGER;
    static constexpr bool SKIPS_PARTICLE_SYSTEMS = true;
    static constexpr bool SWAPS_MATERIALS = true;
    static constexpr bool LOGS_STEPS = false;

    static void Reflect(Fields<FadeManager>& f);
};

}  // namespace bt
