/*
 * Each setting has one method that writes the mixer, then the preference store, then the widget,
 * so the three stay in step. Initialize reads the stored values on the first frame and passes them
 * through those same methods. A first run therefore also writes the defaults into the store.
 */
#include "menu/OptionsManager.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/Statics.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Preferences.h"
#include "host/Scene.h"
#include "host/audio/AudioMixer.h"
#include "host/audio/AudioSystem.h"

namespace bt {

namespace {

// An unknown parameter only logs a warning, so the callers still save the preference and update
// the widget.
void SetLevel(AudioMixer& mixer, std::string_view parameter, float db) {
    if (!mixer.SetFloat(parameter, db))
        Log::Warning("options: the mixer has no parameter '" + std::string(parameter) + "'");
}

}  // namespace

void OptionsManager::Reflect(Fields<OptionsManager>& f) {
    f.Field("m_volumeSlider", &OptionsManager::m_volumeSlider)
        .Required()
        .Field("m_fxToggle", &OptionsManager::m_fxToggle)
        .Required()
        .Field("m_musicToggle", &OptionsManager::m_musicToggle)
        .Required();
    f.Operation("Initialize", &OptionsManager::Initialize)
        .Operation("ChangeMasterVolume", &OptionsManager::ChangeMasterVolume)
        .Operation("MusicSwitch", &OptionsManager::MusicSwitch)
        .Operation("FXSwitch", &OptionsManager::FXSwitch);
}

AudioMixer& OptionsManager::Master() const {
    return GetScene().GetEngine().Audio().Mixer();
}

void OptionsManager::Initialize() {
    const Preferences& prefs = GetScene().GetEngine().Prefs();
    const float volume = prefs.GetFloat(Statics::PP_VOLUME, 0.0f);
    const float fx = prefs.GetFloat(Statics::PP_FX, ON_LEVEL);
    // The key is tested first, so a missing preference means music on. A stored value means on
    // only if it equals ON_LEVEL exactly, which holds for what MusicSwitch saves.
    const bool musicOn = !prefs.HasKey(Statics::PP_MUSIC) || prefs.GetFloat(Statics::PP_MUSIC) == ON_LEVEL;
    ChangeMasterVolume(volume);
    MusicSwitch(musicOn);
    FXSwitch(fx == ON_LEVEL);
}

void OptionsManager::ChangeMasterVolume(float volume) {
    SetLevel(Master(), MASTER_PARAMETER, volume);
    GetScene().GetEngine().Prefs().SetFloat(Statics::PP_VOLUME, volume);
    if (Slider* s = m_volumeSlider.Get()) s->SetValue(volume);
}

void OptionsManager::MusicSwitch(bool on) {
    const float level = on ? ON_LEVEL : OFF_LEVEL;
    SetLevel(Master(), MUSIC_PARAMETER, level);
    GetScene().GetEngine().Prefs().SetFloat(Statics::PP_MUSIC, level);
    if (Toggle* t = m_musicToggle.Get()) t->SetIsOn(on);
    // Switching on also requests the background track, and so does a start with music on, through
    // Initialize. Switching off only lowers the level to -80 dB.
    if (on && AudioManager::Instance)
        AudioManager::Instance->PlayMusic(std::string(Statics::BACKGROUND_MUSIC), true);
}

void OptionsManager::FXSwitch(bool on) {
    const float level = on ? ON_LEVEL : OFF_LEVEL;
    SetLevel(Master(), FX_PARAMETER, level);
    // The ambient level follows the effects switch and has no preference of its own.
    SetLevel(Master(), AMBIENT_PARAMETER, level);
    GetScene().GetEngine().Prefs().SetFloat(Statics::PP_FX, level);
    if (Toggle* t = m_fxToggle.Get()) t->SetIsOn(on);
}

}  // namespace bt
