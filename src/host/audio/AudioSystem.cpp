#include "host/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "host/audio/AudioSource.h"

namespace bt {

float CaptureAudioDevice::Peak() const {
    float p = 0.0f;
    for (float s : m_samples) p = std::max(p, std::abs(s));
    return p;
}

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) : m_device(std::move(device)) {
    m_mixer.AddGroup("Music");
    m_mixer.AddGroup("FX");
    m_mixer.AddGroup("Menu", "FX");
    m_mixer.Expose("volume", "Master");
    m_mixer.Expose("music", "Music");
    m_mixer.Expose("fx", "FX");
    m_sources.reserve(256);
    m_buffer.reserve(48000);
    m_voices.reserve(256);
}

void AudioSystem::Register(AudioSource* s) {
    if (std::find(m_sources.begin(), m_sources.end(), s) == m_sources.end()) m_sources.push_back(s);
}

void AudioSystem::Unregister(AudioSource* s) {
    auto it = std::find(m_sources.begin(), m_sources.end(), s);
    if (it != m_sources.end()) m_sources.erase(it);
}

void AudioSystem::SetPaused(bool paused) {
    m_paused = paused;
    m_device->SetPaused(paused);
}

void AudioSystem::Update(float realSeconds) {
    if (m_paused) return;
    const int rate = m_device->SampleRate();
    m_pendingFrames += static_cast<double>(realSeconds) * rate;
    const auto frames = static_cast<size_t>(m_pendingFrames);
    if (frames == 0) return;
    m_pendingFrames -= static_cast<double>(frames);
    if (m_device->DiscardsOutput()) {
        for (AudioSource* s : m_sources) s->Advance(frames, rate);
        return;
    }
    m_voices.clear();
    for (AudioSource* s : m_sources) {
        if (!s->IsPlaying()) continue;
        const float gain = m_mixer.GroupGain(s->GroupIndex() < 0 ? 0 : s->GroupIndex());
        m_voices.push_back(Voice{s, gain, gain * s->volume, m_voices.size()});
    }
    if (m_voices.size() > MAX_VOICES) {
        // Loudest first; among equals the earlier registered source wins.
        std::sort(m_voices.begin(), m_voices.end(), [](const Voice& a, const Voice& b) {
            return a.loudness != b.loudness ? a.loudness > b.loudness : a.order < b.order;
        });
        for (size_t i = MAX_VOICES; i < m_voices.size(); ++i) m_voices[i].source->Advance(frames, rate);
        m_voices.resize(MAX_VOICES);
    }
    m_buffer.assign(frames * 2, 0.0f);
    for (const Voice& v : m_voices) {
        v.source->MixInto(m_buffer.data(), frames, rate, v.groupGain);
    }
    for (float& x : m_buffer) x = std::clamp(x, -1.0f, 1.0f);
    m_device->Submit(m_buffer.data(), frames);
}

}  // namespace bt
