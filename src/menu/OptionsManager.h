#pragma once
// The options panel: the master volume, the music switch and the effects
// switch. Applies them to the game's mixer, mirrors them in the widgets and
// keeps them in the preference store ("volume", "music", "fx").

#include <string_view>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/Slider.h"
#include "host/ui/Toggle.h"

namespace bt {

class AudioMixer;

class OptionsManager : public Component {
public:
    static void Reflect(Fields<OptionsManager>& f);

    // Mixer parameters written.
    static constexpr std::string_view MASTER_PARAMETER = "volume master";
    static constexpr std::string_view MUSIC_PARAMETER = "volume music";
    static constexpr std::string_view FX_PARAMETER = "volume fx";
    static constexpr std::string_view AMBIENT_PARAMETER = "volume ambient";
    // Mixer levels of a switch, in decibels.
    static constexpr float ON_LEVEL = 0.0f;
    static constexpr float OFF_LEVEL = -80.0f;

    // The mixer is the engine's own (AudioSystem::Mixer); there is one per
    // run, so it is not a configured link.
    Handle<Slider> m_volumeSlider;  // required
    Handle<Toggle> m_fxToggle;      // required
    Handle<Toggle> m_musicToggle;   // required

    void Initialize();
    void ChangeMasterVolume(float volume);
    void MusicSwitch(bool on);
    void FXSwitch(bool on);

    AudioMixer& Master() const;

protected:
    void OnFirstFrame() override { Initialize(); }
};

}  // namespace bt
