#include "audio/AudioComponents.h"

#include "audio/AudioManager.h"
#include "audio/PlayRandomAudio.h"

namespace bt {

void RegisterAudioComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<AudioManager>("AudioManager");
    r.Register<PlayRandomAudio>("PlayRandomAudio");
}

}  // namespace bt
