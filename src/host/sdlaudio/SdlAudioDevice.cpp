#include "host/sdlaudio/SdlAudioDevice.h"

#include <SDL.h>

namespace bt {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& err) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        err = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        err = SDL_GetError();
        return nullptr;
    }
    SDL_PauseAudioDevice(id, 0);
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(id, have.freq));
}

SdlAudioDevice::~SdlAudioDevice() { SDL_CloseAudioDevice(m_id); }

void SdlAudioDevice::Submit(const float* interleavedStereo, size_t frames) {
    const Uint32 bytesPerFrame = 2 * sizeof(float);
    // With more than a few frames' worth already waiting, this chunk is
    // dropped: latency stays low and nothing is cut mid-sound.
    const Uint32 maxQueued = static_cast<Uint32>(m_rate / 20) * bytesPerFrame;
    if (SDL_GetQueuedAudioSize(m_id) > maxQueued) return;
    SDL_QueueAudio(m_id, interleavedStereo, static_cast<Uint32>(frames) * bytesPerFrame);
}

void SdlAudioDevice::SetPaused(bool paused) {
    SDL_PauseAudioDevice(m_id, paused ? 1 : 0);
    if (paused) SDL_ClearQueuedAudio(m_id);
}

}  // namespace bt
