/*
 * Enters the music mood binder in the global registry by name.
 */
#include "audio/mood/MusicMoodComponents.h"

#include "audio/mood/MusicMoodBinder.h"

namespace bt {

void RegisterMusicMoodComponents() {
    ComponentRegistry::Global().Register<MusicMoodBinder>("MusicMoodBinder");
}

}  // namespace bt
