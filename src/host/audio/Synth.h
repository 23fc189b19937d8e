#pragma once
// Makes sound clips from recipes in data, so the game needs no recorded
// audio. A recipe is a few layers of oscillators or noise with envelopes,
// pitch sweeps and an optional low-pass ("cutoff"), and sequences of notes,
// rests and chords over a step grid (for music). A recipe with "loop" and a
// "duration" folds what rings past its end back onto its start, so the clip
// repeats without a seam; stems of one length stay in step.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "host/audio/AudioClip.h"

namespace bt {

class Synth {
public:
    static constexpr int SAMPLE_RATE = 48000;
    // "" on success, else the reason (naming the key that is wrong).
    static std::string Make(const std::string& name, const nlohmann::json& recipe, std::shared_ptr<AudioClip>& out);
};

}  // namespace bt
