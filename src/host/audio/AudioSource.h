#pragma once
// A voice on a scene object: plays one clip, once or looped, through a mixer
// group. A spatial voice is panned by its object's place in the camera's
// view and fades with distance from the camera; the others are heard the
// same on both channels. Clips at another rate than the device's are
// resampled by linear interpolation.

#include <memory>
#include <string>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/audio/AudioClip.h"
#include "host/audio/Spatial.h"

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
    bool spatial = false;
    float minDistance = 40.0f;   // m from the camera heard at full level (a top-down view's screen)
    float maxDistance = 150.0f;  // m from the camera past which it is silent

    void Play();
    void Stop();
    bool IsPlaying() const { return m_playing; }
    // Seconds into the clip.
    float Time() const;

    // Mixer side: adds this voice into out (stereo) at gain (each channel's),
    // ramping from the gain of the previous mix over the frames so that a
    // moving voice does not click; advances the cursor.
    void MixInto(float* out, size_t frames, int rate, StereoGain gain);
    // Moves the playback position as mixing would, without producing sound.
    void Advance(size_t frames, int rate);
    int GroupIndex() const { return m_group; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    friend class AudioSystem;
    AudioSystem* m_system = nullptr;
    bool m_listed = false;  // in the system's list of playing sources
    static constexpr size_t UNLISTED = static_cast<size_t>(-1);
    size_t m_index = UNLISTED;  // place in the system's list of sources
    double m_cursor = 0.0;  // in clip samples
    bool m_playing = false;
    int m_group = -1;
    StereoGain m_lastGain{};
    bool m_fresh = true;  // no mix since Play: start at the first gain
};

}  // namespace bt
