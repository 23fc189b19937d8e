#pragma once
// Per-object fade settings for an obstruction: its own fade-out and fade-in
// times and final opacity instead of the fader's. A final opacity of exactly
// 1 keeps the object from fading at all.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class FadeObjectOptions : public Component {
public:
    static void Reflect(Fields<FadeObjectOptions>& f) {
        f.Field("OverrideFadeOutSeconds", &FadeObjectOptions::OverrideFadeOutSeconds)
            .Field("FadeOutSeconds", &FadeObjectOptions::FadeOutSeconds)
            .Field("OverrideFadeInSeconds", &FadeObjectOptions::OverrideFadeInSeconds)
            .Field("FadeInSeconds", &FadeObjectOptions::FadeInSeconds)
            .Field("OverrideFinalAlpha", &FadeObjectOptions::OverrideFinalAlpha)
            .Field("FinalAlpha", &FadeObjectOptions::FinalAlpha);
    }

    bool OverrideFadeOutSeconds = false;
    float FadeOutSeconds = 0.0f;  // seconds from opacity 1 to 0
    bool OverrideFadeInSeconds = false;
    float FadeInSeconds = 0.0f;  // seconds from opacity 0 to 1
    bool OverrideFinalAlpha = false;
    float FinalAlpha = 0.0f;  // opacity held while in the way, 0..1
};

}  // namespace bt
