#include "host/sdlaudio/SdlAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <SDL.h>

#include "host/Log.h"
#include "host/QuietStderr.h"

namespace bt {
namespace {

// The audio back ends under SDL print their own diagnostics straight to
// stderr while an open is tried (a line per missing card, every attempt);
// the reason SDL gives afterwards is all the player needs, so stderr is
// quiet while the attempt lasts.
class SdlOutput final : public AudioOutput {
public:
    ~SdlOutput() override { Close(); }
    int Open(std::string& err) override {
        QuietStderr quiet;
        if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            err = SDL_GetError();
            return 0;
        }
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 512;
        SDL_AudioSpec have{};
        m_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_id == 0) {
            err = SDL_GetError();
            return 0;
        }
        m_buffer = have.samples;
        SDL_PauseAudioDevice(m_id, 0);
        return have.freq;
    }
    void Close() override {
        if (m_id != 0) SDL_CloseAudioDevice(m_id);
        m_id = 0;
    }
    bool Lost() const override { return m_id != 0 && SDL_GetAudioDeviceStatus(m_id) == SDL_AUDIO_STOPPED; }
    size_t BufferFrames() const override { return m_buffer; }
    size_t QueuedFrames() const override {
        return m_id != 0 ? SDL_GetQueuedAudioSize(m_id) / (2 * sizeof(float)) : 0;
    }
    void Queue(const float* s, size_t frames) override {
        if (m_id != 0) SDL_QueueAudio(m_id, s, static_cast<Uint32>(frames * 2 * sizeof(float)));
    }
    void Pause(bool paused) override {
        if (m_id == 0) return;
        SDL_PauseAudioDevice(m_id, paused ? 1 : 0);
        if (paused) SDL_ClearQueuedAudio(m_id);
    }
    double Seconds() const override {
        return static_cast<double>(SDL_GetPerformanceCounter()) /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }

private:
    SDL_AudioDeviceID m_id = 0;
    size_t m_buffer = 512;
};

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& err) {
    return Open(std::make_unique<SdlOutput>(), err);
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::unique_ptr<AudioOutput> output, std::string& err) {
    std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice(std::move(output)));
    const int rate = d->m_output->Open(err);
    if (rate > 0) {
        d->Opened(rate);
        d->m_reopens = 0;
    } else {
        if (err.empty()) err = "no output device";
        d->m_nextRetry = d->m_output->Seconds() + RETRY_SECONDS;
    }
    return d;
}

SdlAudioDevice::~SdlAudioDevice() {
    m_output->Close();
}

size_t SdlAudioDevice::TargetFrames() const {
    // Enough that the longest recent frame leaves half of itself queued, as
    // the device takes whole buffers; BASE_LATENCY..MAX_LATENCY.
    const double lo = std::max(BASE_LATENCY * m_rate, 2.0 * static_cast<double>(m_output->BufferFrames()));
    const double want = 1.5 * m_longFrame + static_cast<double>(m_output->BufferFrames());
    return static_cast<size_t>(std::lround(std::clamp(want, lo, MAX_LATENCY * m_rate)));
}

void SdlAudioDevice::Opened(int rate) {
    m_open = true;
    m_rate = rate;
    m_primed = false;
    m_longFrame = rate / 60.0;
    ++m_reopens;
    if (m_paused) m_output->Pause(true);
}

bool SdlAudioDevice::KeepOpen() {
    const double now = m_output->Seconds();
    if (m_open && m_output->Lost()) {
        m_output->Close();
        m_open = false;
        m_nextRetry = now + RETRY_SECONDS;
    }
    if (m_open) return true;
    if (now < m_nextRetry) return false;
    std::string err;
    const int rate = m_output->Open(err);
    if (rate <= 0) {
        m_nextRetry = now + RETRY_SECONDS;
        return false;
    }
    Opened(rate);
    Log::Info("sound device opened, " + std::to_string(rate) + " Hz");
    return true;
}

void SdlAudioDevice::QueueSilence(size_t frames) {
    static constexpr size_t BLOCK = 1024;
    static const float zeros[2 * BLOCK] = {};
    for (size_t left = frames; left > 0;) {
        const size_t n = std::min(left, BLOCK);
        m_output->Queue(zeros, n);
        left -= n;
    }
}

void SdlAudioDevice::Submit(const float* interleavedStereo, size_t frames) {
    if (frames == 0) return;
    if (!KeepOpen()) {
        m_dropped += frames;
        return;
    }
    const size_t queued = m_output->QueuedFrames();
    const double f = std::min(static_cast<double>(frames), MAX_LATENCY * m_rate);
    if (m_primed && queued == 0) {
        // Run dry. A one-off stall is no measure of the usual frame, but
        // frames that keep starving the queue lengthen it step by step.
        ++m_underruns;
        m_longFrame = std::max(m_longFrame, std::min(f, 1.5 * m_longFrame));
    } else if (m_primed) {
        // The longest recent frame, forgotten slowly.
        m_longFrame = std::max(f, m_longFrame * 0.995);
    }
    const size_t target = TargetFrames();
    // Starting, or run dry: rebuild the cushion ahead of this frame.
    if (queued == 0 && frames < target) QueueSilence(target - frames);
    // Sound beyond twice the cushion is late. After running dry only the
    // newest part of the frame is kept; otherwise (the cushion shrank after
    // long frames, or the game's clock runs ahead) a little of each frame
    // goes, so the latency comes down without an audible jump.
    size_t skip = 0;
    if (queued + frames > 2 * target) {
        skip = std::min(frames, queued + frames - target);
        if (queued > 0) skip = std::min(skip, frames / 8);
    }
    m_dropped += skip;
    if (skip < frames) m_output->Queue(interleavedStereo + 2 * skip, frames - skip);
    m_primed = true;
}

void SdlAudioDevice::SetPaused(bool paused) {
    m_paused = paused;
    m_primed = false;
    if (m_open) m_output->Pause(paused);
}

}  // namespace bt
