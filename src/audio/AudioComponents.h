#pragma once
namespace bt {
// Registers the audio components so data files can name them.
void RegisterAudioComponents();
}  // namespace bt
