#pragma once
// Makes sound clips from recipes in data, so the game needs no recorded
// audio. A recipe is a few layers of oscillators or noise with envelopes and
// pitch sweeps, optionally a sequence of notes (for music loops).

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
