#pragma once
// A voice on a scene object: plays one clip, once or looped, through a mixer
// group.

#include <memory>
#include <string>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/audio/AudioClip.h"

namespace bt {

class AudioSystem;

class AudioSource : public Component {
public:
    static void Reflect(Fields<AudioSource>& f);

    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    bool playOnEnable = false;
    std::string outputGroup = "FX";

    void Play();
    void Stop();
    bool IsPlaying() const { return m_playing; }
    // Seconds into the clip.
    float Time() const;

    // Mixer side: adds this voice into out (stereo); advances the cursor.
    void MixInto(float* out, size_t frames, int rate, float gain);
    // Moves the playback position as mixing would, without producing sound.
    void Advance(size_t frames, int rate);
    int GroupIndex() const { return m_group; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    AudioSystem* m_system = nullptr;
    double m_cursor = 0.0;  // in clip samples
    bool m_playing = false;
    int m_group = -1;
};

}  // namespace bt
