#pragma once

namespace bt {
// Registers the music binding of the level scenes (MusicMoodBinder).
void RegisterMusicMoodComponents();
}  // namespace bt
