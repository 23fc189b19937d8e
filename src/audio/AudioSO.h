#pragma once
// The clip table: (name, clip) entries loaded from the resource "AudioSO".

#include <memory>
#include <string>
#include <vector>

#include "host/Reflection.h"
#include "host/audio/AudioClip.h"

namespace bt {

struct AudioFX {
    std::string audioName;
    std::shared_ptr<const AudioClip> clip;
};

struct AudioSO {
    std::vector<AudioFX> AudioFXList;
};

// The six voices of the player-effect channel.
struct PlayerSources;

}  // namespace bt
