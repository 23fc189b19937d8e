/*
 * Turns a mood into mixer levels for the music stems, either by fades or at once. ChangeMood walks
 * the mood's fade table and sends each entry through VolumeChange to VolumeUp or VolumeDown, which
 * stop the track's old fade, read its present level and start a coroutine that moves it a little
 * each frame. The handles in m_fades tie each track to its one running fade. SetMoodLevels skips
 * the fades and writes the same tables straight to the mixer.
 */
#include "audio/MusicManager.h"

#include "host/Engine.h"
#include "host/Scene.h"
#include "host/audio/AudioMixer.h"
#include "host/audio/AudioSystem.h"

namespace bt {

namespace {

using T = TRACK;
using F = MusicManager::Fade;
// Each of the three tables names all seven stems, so the mix a mood ends at does not depend on the
// mood before it. A stem left out would keep its old level. MASTER is not part of any mood.
constexpr F DANGER_FADES[] = {{T::DRUMS_1, false},    {T::BASS_1, false}, {T::GUITAR_1, false},
                              {T::ADDITIONS_1, true}, {T::DRUMS_2, true}, {T::BASS_2, true},
                              {T::GUITAR_2, true}};
constexpr F MID_FADES[] = {{T::ADDITIONS_1, false}, {T::DRUMS_1, false}, {T::BASS_2, false},
                           {T::GUITAR_2, false},    {T::BASS_1, true},   {T::DRUMS_2, true},
                           {T::GUITAR_1, true}};
constexpr F INTRO_FADES[] = {{T::ADDITIONS_1, false}, {T::DRUMS_2, false},  {T::BASS_2, false},
                             {T::GUITAR_1, false},    {T::GUITAR_2, false}, {T::BASS_1, true},
                             {T::DRUMS_1, true}};

}  // namespace

std::span<const MusicManager::Fade> MusicManager::MoodFades(MUSIC_MOOD mood) {
    switch (mood) {
        case MUSIC_MOOD::DANGER:
            return DANGER_FADES;
        case MUSIC_MOOD::MID:
            return MID_FADES;
        case MUSIC_MOOD::INTRO:
            return INTRO_FADES;
    }
    return {};
}

void MusicManager::Reflect(Fields<MusicManager>& f) {
    f.Field("m_volumeChangeSpeed", &MusicManager::m_volumeChangeSpeed)
        .Required()
        .Field("m_drumsSource1", &MusicManager::m_drumsSource1)
        .Required()
        .Field("m_bassSource1", &MusicManager::m_bassSource1)
        .Required()
        .Field("m_guitarSource1", &MusicManager::m_guitarSource1)
        .Required()
        .Field("m_drumsSource2", &MusicManager::m_drumsSource2)
        .Required()
        .Field("m_bassSource2", &MusicManager::m_bassSource2)
        .Required()
        .Field("m_guitarSource2", &MusicManager::m_guitarSource2)
        .Required()
        .Field("m_additionsSource", &MusicManager::m_additionsSource)
        .Required()
        .Field("m_currentMood", &MusicManager::m_currentMood);
}

AudioMixer& MusicManager::Master() const {
    return GetScene().GetEngine().Audio().Mixer();
}

std::string_view MusicManager::TrackParameter(TRACK track) {
    switch (track) {
        case TRACK::MASTER:
            return "volume master";
        case TRACK::BASS_1:
            return "volume bass 1";
        case TRACK::DRUMS_1:
            return "volume drums 1";
        case TRACK::GUITAR_1:
            return "volume guitar 1";
        case TRACK::BASS_2:
            return "volume bass 2";
        case TRACK::DRUMS_2:
            return "volume drums 2";
        case TRACK::GUITAR_2:
            return "volume guitar 2";
        case TRACK::ADDITIONS_1:
            return "volume additions 1";
    }
    return "";
}

void MusicManager::ChangeMood(MUSIC_MOOD _targetMood) {
    // The mood binder calls this every frame, so an unchanged mood must leave the running fades
    // alone.
    if (_targetMood == m_currentMood) return;
    for (const Fade& fade : MoodFades(_targetMood))
        VolumeChange(fade.up ? FULL_DB : SILENT_DB, fade.track, fade.up);
    // The new mood counts as current at once, while its fades are still running.
    m_currentMood = _targetMood;
}

void MusicManager::VolumeChange(float _volume, TRACK _track, bool _up) {
    const std::string parameter(TrackParameter(_track));
    if (_up) {
        VolumeUp(_volume, parameter);
    } else {
        VolumeDown(_volume, parameter);
    }
}

void MusicManager::VolumeUp(float _volume, const std::string& _parameter) {
    StopFade(_parameter);
    float current = 0.0f;
    // A parameter the mixer cannot supply counts as 0 dB, so a fade up to 0 dB then starts
    // nothing.
    if (!Master().GetFloat(_parameter, current)) current = 0.0f;
    // A stem already at the target gets no routine. From a settled INTRO to MID, BASS_1 stays at 0
    // dB and only DRUMS_2 and GUITAR_1 fade up.
    if (_volume > current) Keep(_parameter, StartRoutine(VolumeUpCO(current, _volume, _parameter)));
}

void MusicManager::VolumeDown(float _volume, const std::string& _parameter) {
    StopFade(_parameter);
    float current = 0.0f;
    if (!Master().GetFloat(_parameter, current)) current = 0.0f;
    if (_volume < current) Keep(_parameter, StartRoutine(VolumeDownCO(current, _volume, _parameter)));
}

namespace {

// Finds the track by comparing names, as the volume methods carry only the parameter name. An
// unknown name gives -1, and its fade is then neither stopped nor kept.
int TrackIndex(std::string_view parameter) {
    for (int t = 0; t < 8; ++t) {
        if (MusicManager::TrackParameter(static_cast<TRACK>(t)) == parameter) return t;
    }
    return -1;
}

}  // namespace

// Without this, a fade up and a fade down of one stem run side by side after
// quick mood changes, and whichever ends last leaves its level: the stems
// could settle on an older mood's mix.
void MusicManager::StopFade(std::string_view parameter) {
    const int t = TrackIndex(parameter);
    if (t < 0) return;
    RoutineHandle& fade = m_fades[static_cast<size_t>(t)];
    if (fade.IsRunning()) StopRoutine(fade);
    fade = {};
}

void MusicManager::Keep(std::string_view parameter, RoutineHandle fade) {
    const int t = TrackIndex(parameter);
    if (t >= 0) m_fades[static_cast<size_t>(t)] = std::move(fade);
}

// Each step adds this frame's game seconds times the speed, so a fade slows
// with the time scale and all but stops while the game is paused.
Routine MusicManager::VolumeUpCO(float value, float v, std::string p) {
    // The parameter name is taken by value because the routine outlives the caller's string. At 40
    // dB per second and 0.016 s frames a step is 0.64 dB, so -80 to 0 dB takes about two seconds.
    while (value < v) {
        value += GetScene().GetEngine().Time().DeltaTime() * m_volumeChangeSpeed;
        Master().SetFloat(p, value);
        co_await WaitFrame{};
    }
    // The last step can pass the target, for example from -0.3 to 0.34 dB, so the exact level is
    // written at the end.
    Master().SetFloat(p, v);
}

Routine MusicManager::VolumeDownCO(float value, float v, std::string p) {
    // Mirrors VolumeUpCO: it steps downwards and then pins the level to the target, which the last
    // step may have undershot.
    while (value > v) {
        value -= GetScene().GetEngine().Time().DeltaTime() * m_volumeChangeSpeed;
        Master().SetFloat(p, value);
        co_await WaitFrame{};
    }
    Master().SetFloat(p, v);
}

void MusicManager::SetMoodLevels(MUSIC_MOOD mood) {
    // Running fades must end before the levels are written, or they would overwrite them on their
    // next step. The old handles are dropped with them.
    StopAllRoutines();
    m_fades = {};
    for (const Fade& fade : MoodFades(mood))
        Master().SetFloat(TrackParameter(fade.track), fade.up ? FULL_DB : SILENT_DB);
    m_currentMood = mood;
}

}  // namespace bt
