#pragma once
// Mixes every playing source into the device once per frame, on the main
// thread. Playback positions advance with real time, so a source stops being
// "playing" when its clip has run out, also on the silent device. At most
// MAX_VOICES sources are heard at once, the loudest; the others play on
// silently so they end when they would have.
//
// Spatial sources are placed by the listener (the camera the game sets each
// frame); without one they sound unpanned. Many voices of one sound (a
// horde's growls, whichever take each zombie plays) do not stack up without
// end: the heard voices of a clip family are scaled together so that their
// summed power is at most that of SAME_SOUND_VOICES voices as loud as the
// loudest of them (n equal voices: sqrt(SAME_SOUND_VOICES / n) each); a
// sound heard once, or a few times, keeps its level. The sum goes through a
// look-ahead limiter on the master bus, so no sample reaches full scale.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/audio/AudioDevice.h"
#include "host/audio/AudioMixer.h"
#include "host/audio/Limiter.h"
#include "host/audio/Spatial.h"

namespace bt {

class AudioSource;

// What the debug overlay shows of the mix.
struct AudioStats {
    float limiterReductionDb = 0.0f;  // largest gain reduction of the last mix
    uint64_t underruns = 0;           // times the output ran dry
    size_t voices = 0;                // voices heard in the last mix
};

class AudioSystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioDevice> device);
    AudioMixer& Mixer() { return m_mixer; }
    AudioDevice& Device() { return *m_device; }
    void SetDevice(std::unique_ptr<AudioDevice> device) { m_device = std::move(device); }

    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    // A registered source that starts playing joins the list a mix walks;
    // it leaves that list at the first mix after it has stopped, so a pool of
    // thousands of silent sources costs a mix nothing.
    void StartedPlaying(AudioSource* s);
    // Mixes realSeconds of sound.
    void Update(float realSeconds);
    // While paused nothing advances and nothing is heard.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    size_t SourceCount() const { return m_sources.size(); }
    size_t PlayingCount() const { return m_playing.size(); }
    static constexpr size_t MAX_VOICES = 32;
    static constexpr float SAME_SOUND_VOICES = 3.0f;

    // The camera heard from, set every frame by the game; cleared, spatial
    // sources are heard unpanned and at full level.
    void SetListener(const AudioListener& listener) { m_listener = listener; }
    void ClearListener() { m_listener.reset(); }
    const std::optional<AudioListener>& Listener() const { return m_listener; }
    // The stereo gain of a spatial source at a point (before its volume).
    StereoGain SpatialGain(const AudioSource& source) const;

    AudioStats Stats() const;
    const PeakLimiter& Limiter() const { return m_limiter; }

private:
    std::unique_ptr<AudioDevice> m_device;
    AudioMixer m_mixer;
    std::vector<AudioSource*> m_sources;
    std::vector<AudioSource*> m_playing;  // in the order they started playing
    // Lets go of the sources in m_playing that have stopped, keeping the order.
    void DropStopped();
    std::vector<float> m_buffer;
    struct Voice {
        AudioSource* source;
        StereoGain gain;  // group gain times placement
        float loudness;   // the louder channel's gain times the source's volume
        size_t order;
    };
    // Scales the heard voices of each clip family by the stacking rule above.
    void ThinStackedVoices();

    std::vector<Voice> m_voices;
    std::optional<AudioListener> m_listener;
    PeakLimiter m_limiter;
    double m_pendingFrames = 0.0;
    bool m_paused = false;
};

}  // namespace bt
