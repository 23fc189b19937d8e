/*
 * Enters the three audio component types in the global registry, under the names data files use
 * for them.
 */
#include "audio/AudioComponents.h"

#include "audio/AudioManager.h"
#include "audio/MusicManager.h"
#include "audio/PlayRandomAudio.h"

namespace bt {

void RegisterAudioComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<AudioManager>("AudioManager");
    r.Register<PlayRandomAudio>("PlayRandomAudio");
    r.Register<MusicManager>("MusicManager");
}

}  // namespace bt
