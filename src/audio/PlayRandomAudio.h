#pragma once
// Plays one of its clips, chosen at random, every time its object is enabled.

#include <memory>
#include <vector>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/audio/AudioSource.h"

namespace bt {

class PlayRandomAudio : public Component {
public:
    static void Reflect(Fields<PlayRandomAudio>& f) { f.Field("bloodAudioClips", &PlayRandomAudio::bloodAudioClips); }

    std::vector<std::shared_ptr<const AudioClip>> bloodAudioClips;
    Handle<AudioSource> m_audio;

protected:
    void OnCreate() override;
    void OnEnable() override;
};

}  // namespace bt
