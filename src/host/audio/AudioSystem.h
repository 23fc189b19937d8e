#pragma once
// Mixes every playing source into the device once per frame, on the main
// thread. Playback positions advance with real time, so a source stops being
// "playing" when its clip has run out, also on the silent device. At most
// MAX_VOICES sources are heard at once, the loudest; the others play on
// silently so they end when they would have.

#include <memory>
#include <vector>

#include "host/audio/AudioDevice.h"
#include "host/audio/AudioMixer.h"

namespace bt {

class AudioSource;

class AudioSystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioDevice> device);
    AudioMixer& Mixer() { return m_mixer; }
    AudioDevice& Device() { return *m_device; }
    void SetDevice(std::unique_ptr<AudioDevice> device) { m_device = std::move(device); }

    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    // Mixes realSeconds of sound.
    void Update(float realSeconds);
    // While paused nothing advances and nothing is heard.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    size_t SourceCount() const { return m_sources.size(); }
    static constexpr size_t MAX_VOICES = 32;

private:
    std::unique_ptr<AudioDevice> m_device;
    AudioMixer m_mixer;
    std::vector<AudioSource*> m_sources;
    std::vector<float> m_buffer;
    struct Voice {
        AudioSource* source;
        float groupGain;
        float loudness;  // group gain times the source's volume
        size_t order;
    };
    std::vector<Voice> m_voices;
    double m_pendingFrames = 0.0;
    bool m_paused = false;
};

}  // namespace bt
