#pragma once
// The speaker: an SDL audio output fed from the main thread through SDL's
// queue, so the mixer needs no locks.
//
// The game mixes each frame's time of sound (so clips end on the game's
// time, whatever the device does) and the queue holds a short cushion ahead
// of the device (TargetFrames: at least BASE_LATENCY, more while frames are
// long), so a frame that comes late does not starve it. When the queue
// has run dry anyway (the game stalled) the underrun is counted, and the
// late sound is trimmed to the cushion rather than piling up as latency;
// a queue that grows past twice the cushion (the game's clock running
// ahead of the device's, or a cushion that shrank) loses an eighth of each
// frame until it is back. In steady play every mixed frame is queued.
//
// A device that goes away (unplugged headphones, a sound server restart) is
// closed, and opening the default output is tried again once a second, so
// sound comes back when a device does. The same holds from the start: with
// no output to open when the game starts, the speaker starts unconnected and
// keeps trying, so headphones plugged in later are used. An attempt is one
// quick, failing open call at most once a second; nothing waits for a
// device. Meanwhile the mixer runs on time, exactly as with a device, and
// its sound is dropped.

#include <cstdint>
#include <memory>
#include <string>

#include "host/audio/AudioDevice.h"

namespace bt {

// The platform output the speaker drives: SDL in the program, a fake in
// tests. Stereo float frames.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Opens the default output, playing; its sample rate, or 0 with the
    // reason in err.
    virtual int Open(std::string& err) = 0;
    virtual void Close() = 0;
    // The opened device has stopped for good (removed).
    virtual bool Lost() const = 0;
    // Device frames the output's buffer holds (queued, not yet played).
    virtual size_t BufferFrames() const = 0;
    virtual size_t QueuedFrames() const = 0;
    virtual void Queue(const float* interleavedStereo, size_t frames) = 0;
    // Pausing also drops what is queued.
    virtual void Pause(bool paused) = 0;
    // A steady clock, in seconds.
    virtual double Seconds() const = 0;
};

class SdlAudioDevice final : public AudioDevice {
public:
    static constexpr double BASE_LATENCY = 0.045;  // s of cushion at least
    static constexpr double MAX_LATENCY = 0.25;    // s of cushion at most (slow frames)
    static constexpr double RETRY_SECONDS = 1.0;   // between attempts to reopen

    // Always a speaker. When no output device can be opened now, err says
    // why and the speaker starts unconnected, trying again every
    // RETRY_SECONDS.
    static std::unique_ptr<SdlAudioDevice> Open(std::string& err);
    static std::unique_ptr<SdlAudioDevice> Open(std::unique_ptr<AudioOutput> output, std::string& err);
    ~SdlAudioDevice() override;

    int SampleRate() const override { return m_rate; }
    void Submit(const float* interleavedStereo, size_t frames) override;
    void SetPaused(bool paused) override;
    uint64_t Underruns() const override { return m_underruns; }

    bool Connected() const { return m_open; }
    // Devices opened after the first attempt (late, or after one was lost).
    uint64_t Reopens() const { return m_reopens; }
    // The cushion kept queued: one and a half of the longest recent game
    // frames and a device buffer, within BASE_LATENCY..MAX_LATENCY.
    size_t TargetFrames() const;
    // Mixed frames not queued (trimmed after stalls, or while no device).
    uint64_t DroppedFrames() const { return m_dropped; }

private:
    explicit SdlAudioDevice(std::unique_ptr<AudioOutput> output) : m_output(std::move(output)) {}
    void Opened(int rate);
    // Closes a lost device and tries to reopen one when it is time; true
    // when a device is open.
    bool KeepOpen();
    void QueueSilence(size_t frames);

    std::unique_ptr<AudioOutput> m_output;
    bool m_open = false;
    bool m_paused = false;
    bool m_primed = false;  // something queued since opening or resuming
    int m_rate = 48000;
    double m_longFrame = 800.0;  // frames the longest recent game frame brought
    uint64_t m_underruns = 0;
    uint64_t m_reopens = 0;
    uint64_t m_dropped = 0;
    double m_nextRetry = 0.0;
};

}  // namespace bt
