#pragma once
// The speaker: an SDL audio output fed from the main thread through SDL's
// queue, so the mixer needs no locks. The queue is kept short (at most
// 50 ms) so sounds start promptly; when the game falls behind, silence
// fills the gap rather than old sound piling up.

#include <memory>
#include <string>

#include "host/audio/AudioDevice.h"

namespace bt {

class SdlAudioDevice final : public AudioDevice {
public:
    // Null (with the reason in err) when no output device can be opened.
    static std::unique_ptr<SdlAudioDevice> Open(std::string& err);
    ~SdlAudioDevice() override;

    int SampleRate() const override { return m_rate; }
    void Submit(const float* interleavedStereo, size_t frames) override;
    void SetPaused(bool paused) override;

private:
    SdlAudioDevice(unsigned id, int rate) : m_id(id), m_rate(rate) {}
    unsigned m_id;
    int m_rate;
};

}  // namespace bt
