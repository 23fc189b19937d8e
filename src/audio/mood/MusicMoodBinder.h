#pragma once
// Binds the level's layered music to the course of play: the intro at level
// start, the middle mood from a configured wave on (3), and danger while the
// infestation timer runs. When the timer stops the music goes back to the
// mood of the wave (middle, or intro before that wave).
//
// The wave director posts no event when a wave starts or the infestation
// timer starts or stops, so the binder reads the published director once a
// frame, after the frame's updates; the mood changes only when the wanted
// one differs, and a fade follows.

#include <cstdint>

#include "audio/MusicManager.h"
#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class MusicMoodBinder : public Component {
public:
    static void Reflect(Fields<MusicMoodBinder>& f);

    Handle<MusicManager> m_musicManager;  // required
    int32_t m_midFromWave = 3;

    // The mood wanted for a wave number and whether the infestation timer runs.
    static MUSIC_MOOD MoodFor(int32_t wave, bool infestationRunning, int32_t midFromWave);

protected:
    void OnFirstFrame() override;
    void OnLateFrame() override;
};

}  // namespace bt
