#pragma once
// The layered in-level music: seven looping stems that play all the time,
// each through a mixer group of its own. A mood is a set of stems at full
// level with the others silent; changing the mood fades the stems' mixer
// parameters up or down at a fixed speed in decibels per game second.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Routine.h"
#include "host/audio/AudioSource.h"

namespace bt {

class AudioMixer;

// The mixer layers, each with the exposed parameter that holds its volume.
enum class TRACK : int32_t {
    MASTER = 0,
    BASS_1 = 1,
    DRUMS_1 = 2,
    GUITAR_1 = 3,
    BASS_2 = 4,
    DRUMS_2 = 5,
    GUITAR_2 = 6,
    ADDITIONS_1 = 7,
};

enum class MUSIC_MOOD : int32_t { INTRO = 0, MID = 1, DANGER = 2 };

class MusicManager : public Component {
public:
    static void Reflect(Fields<MusicManager>& f);

    // Mixer levels of a stem that plays and of one that is silent.
    static constexpr float FULL_DB = 0.0f;
    static constexpr float SILENT_DB = -80.0f;

    float m_volumeChangeSpeed = 0.0f;  // dB per game second; required
    // The stems; kept for the scene's wiring, no operation reads them.
    Handle<AudioSource> m_drumsSource1;
    Handle<AudioSource> m_bassSource1;
    Handle<AudioSource> m_guitarSource1;
    Handle<AudioSource> m_drumsSource2;
    Handle<AudioSource> m_bassSource2;
    Handle<AudioSource> m_guitarSource2;
    Handle<AudioSource> m_additionsSource;
    MUSIC_MOOD m_currentMood = MUSIC_MOOD::INTRO;

    // One fade of a mood change: a track towards full level or silence.
    struct Fade {
        TRACK track;
        bool up;
    };
    // The fades a change to a mood issues, in order (downs first); none for
    // a value outside 0..2.
    static std::span<const Fade> MoodFades(MUSIC_MOOD mood);

    // The parameter name of a track; "" outside 0..7.
    static std::string_view TrackParameter(TRACK track);

    void ChangeMood(MUSIC_MOOD _targetMood);
    void VolumeChange(float _volume, TRACK _track, bool _up);
    void VolumeUp(float _volume, const std::string& _parameter);
    void VolumeDown(float _volume, const std::string& _parameter);
    Routine VolumeUpCO(float value, float v, std::string p);
    Routine VolumeDownCO(float value, float v, std::string p);

    // Puts the stems at the levels of a mood at once, without fading, and
    // makes it the current mood: a level starts from a known mix whatever
    // the previous level left in the mixer (which lives for the whole run).
    // A mood outside 0..2 only becomes the current mood.
    void SetMoodLevels(MUSIC_MOOD mood);

    // The mixer is the engine's own (AudioSystem::Mixer); there is one per
    // run, so it is not a configured link.
    AudioMixer& Master() const;

private:
    // Stops the fade still running on a track's parameter, so that the last
    // mood asked for is the one the stems end at.
    void StopFade(std::string_view parameter);
    void Keep(std::string_view parameter, RoutineHandle fade);
    // The running fade of each track, by TRACK value.
    std::array<RoutineHandle, 8> m_fades;
};

}  // namespace bt
