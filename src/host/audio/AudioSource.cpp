#include "host/audio/AudioSource.h"

#include "host/Engine.h"
#include "host/Scene.h"

namespace bt {

void AudioSource::Reflect(Fields<AudioSource>& f) {
    f.Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Field("playOnEnable", &AudioSource::playOnEnable)
        .Field("outputGroup", &AudioSource::outputGroup);
}

void AudioSource::OnCreate() {
    m_system = &GetScene().GetEngine().Audio();
    m_system->Register(this);
    m_group = m_system->Mixer().FindGroup(outputGroup);
}

void AudioSource::OnEnable() {
    if (playOnEnable) Play();
}

void AudioSource::OnDisable() { m_playing = false; }

void AudioSource::OnDestroyed() {
    if (m_system != nullptr) m_system->Unregister(this);
}

void AudioSource::Play() {
    m_cursor = 0.0;
    m_playing = clip != nullptr && clip->SampleCount() > 0;
    if (m_system != nullptr) m_group = m_system->Mixer().FindGroup(outputGroup);
}

void AudioSource::Stop() {
    m_playing = false;
    m_cursor = 0.0;
}

float AudioSource::Time() const {
    if (!clip || clip->SampleRate() <= 0) return 0.0f;
    return static_cast<float>(m_cursor / clip->SampleRate());
}

void AudioSource::Advance(size_t frames, int rate) {
    if (!m_playing || !clip) return;
    const double n = static_cast<double>(clip->Samples().size());
    m_cursor += static_cast<double>(frames) * clip->SampleRate() / rate;
    if (m_cursor < n) return;
    if (loop && n > 0.0) {
        m_cursor = std::fmod(m_cursor, n);
    } else {
        m_playing = false;
        m_cursor = 0.0;
    }
}

void AudioSource::MixInto(float* out, size_t frames, int rate, float gain) {
    if (!m_playing || !clip) return;
    const auto& samples = clip->Samples();
    const size_t n = samples.size();
    const double step = static_cast<double>(clip->SampleRate()) / rate;
    const float g = gain * volume;
    for (size_t i = 0; i < frames; ++i) {
        auto idx = static_cast<size_t>(m_cursor);
        if (idx >= n) {
            if (!loop) {
                m_playing = false;
                m_cursor = 0.0;
                return;
            }
            m_cursor = std::fmod(m_cursor, static_cast<double>(n));
            idx = static_cast<size_t>(m_cursor);
        }
        const float s = samples[idx] * g;
        out[2 * i] += s;
        out[2 * i + 1] += s;
        m_cursor += step;
    }
    if (!loop && static_cast<size_t>(m_cursor) >= n) {
        m_playing = false;
        m_cursor = 0.0;
    }
}

}  // namespace bt
