#pragma once
// Where mixed sound goes. The engine pushes each frame's samples (stereo,
// interleaved floats) from the main thread. The speaker device comes with
// the desktop build; these two serve headless runs and tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bt {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int SampleRate() const = 0;
    virtual void Submit(const float* interleavedStereo, size_t frames) = 0;
    // Stops and restarts output (focus loss); the silent device ignores it.
    virtual void SetPaused(bool /*paused*/) {}
    // True when nothing submitted is ever heard, so mixing can be skipped.
    virtual bool DiscardsOutput() const { return false; }
    // Times the output ran dry since it was opened.
    virtual uint64_t Underruns() const { return 0; }
};

class SilentAudioDevice final : public AudioDevice {
public:
    int SampleRate() const override { return 48000; }
    void Submit(const float*, size_t) override {}
    bool DiscardsOutput() const override { return true; }
};

// Keeps everything it is given, for tests.
class CaptureAudioDevice final : public AudioDevice {
public:
    explicit CaptureAudioDevice(int rate = 48000) : m_rate(rate) {}
    int SampleRate() const override { return m_rate; }
    void Submit(const float* s, size_t frames) override { m_samples.insert(m_samples.end(), s, s + frames * 2); }
    const std::vector<float>& Samples() const { return m_samples; }
    void Clear() { m_samples.clear(); }
    float Peak() const;

private:
    int m_rate;
    std::vector<float> m_samples;
};

}  // namespace bt
