#pragma once
// The named sound-effect library. It lives for the whole run and plays a
// sound by name on one of its channels: ambient, menu, music, a looped
// weapon channel, and the player-effect channel with six voices.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "audio/AudioSO.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/audio/AudioSource.h"

namespace bt {

struct PlayerSources {
    Handle<AudioSource> source1, source2, source3, source4, source5, source6;
    static void Reflect(Fields<PlayerSources>& f) {
        f.Field("source1", &PlayerSources::source1)
            .Field("source2", &PlayerSources::source2)
            .Field("source3", &PlayerSources::source3)
            .Field("source4", &PlayerSources::source4)
            .Field("source5", &PlayerSources::source5)
            .Field("source6", &PlayerSources::source6);
    }
};

class AudioManager : public Component {
public:
    static void Reflect(Fields<AudioManager>& f);
    static inline Handle<AudioManager> Instance;

    PlayerSources playerSources;
    Handle<AudioSource> ambient;
    Handle<AudioSource> music;
    Handle<AudioSource> menu;
    Handle<AudioSource> loopedWeapon;
    std::shared_ptr<const AudioSO> m_audioSO;
    std::map<std::string, int32_t, std::less<>> m_FXDictionary;

    void PlayAmbient(const std::string& _name, bool _loop);
    void PlayMenu(const std::string& _name, bool _loop);
    void PlayMusic(const std::string& _name, bool _loop);
    void PlayLoopedWeapon(const std::string& _name);
    void PlayPlayerFX(const std::string& _name, bool _loop);
    std::shared_ptr<const AudioClip> GetClip(std::string_view name) const;
    static int32_t StringToInt(const std::map<std::string, int32_t, std::less<>>& map, std::string_view _name);

protected:
    void OnCreate() override;
    // Hands the main camera to the mixer as its listener, after everything
    // that moves the camera this frame, so positional sounds are placed
    // where the player sees them.
    void OnLateFrame() override;

private:
    void PlayOn(AudioSource* source, const std::string& name, bool loop);
};

}  // namespace bt
