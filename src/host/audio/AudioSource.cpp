/*
 * Plays a clip through a fractional cursor counted in clip samples, which MixInto moves while
 * adding sound and Advance moves silently. Play rewinds the cursor and puts the source on the
 * system's playing list. Stopping just clears m_playing; the system takes the source off its list
 * in a later update.
 */
#include "host/audio/AudioSource.h"

#include <cmath>

#include "host/Engine.h"
#include "host/Scene.h"

namespace bt {

void AudioSource::Reflect(Fields<AudioSource>& f) {
    f.Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Field("playOnEnable", &AudioSource::playOnEnable)
        .Field("outputGroup", &AudioSource::outputGroup)
        .Field("spatial", &AudioSource::spatial)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance);
}

void AudioSource::OnCreate() {
    m_system = &GetScene().GetEngine().Audio();
    m_system->Register(this);
    m_group = m_system->Mixer().FindGroup(outputGroup);
    // Play may have run before m_system was set and could not list the source then, so it is
    // listed here.
    if (m_playing) m_system->StartedPlaying(this);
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
    // Makes the next mix start at its target gain instead of ramping from the level left by the
    // previous playback.
    m_fresh = true;
    if (m_system != nullptr) {
        // Looked up again by name, so a changed outputGroup takes effect at the next Play.
        m_group = m_system->Mixer().FindGroup(outputGroup);
        if (m_playing) m_system->StartedPlaying(this);
    }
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
    // 800 device frames at 48000 Hz move a 24000 Hz clip by 400 samples.
    m_cursor += static_cast<double>(frames) * clip->SampleRate() / rate;
    if (m_cursor < n) return;
    if (loop && n > 0.0) {
        // Keeps the overshoot, so the loop stays in time: position 1030 in a clip of 1000 becomes
        // 30.
        m_cursor = std::fmod(m_cursor, n);
    } else {
        m_playing = false;
        m_cursor = 0.0;
    }
}

void AudioSource::MixInto(float* out, size_t frames, int rate, StereoGain gain) {
    if (!m_playing || !clip || frames == 0) return;
    const auto& samples = clip->Samples();
    const size_t n = samples.size();
    const double step = static_cast<double>(clip->SampleRate()) / rate;
    const StereoGain target{gain.left * volume, gain.right * volume};
    const StereoGain from = m_fresh ? target : m_lastGain;
    m_lastGain = target;
    m_fresh = false;
    const float ramp = 1.0f / static_cast<float>(frames);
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
        // Linear interpolation; a loop's last sample leads into its first,
        // a clip's last sample into silence.
        const float frac = static_cast<float>(m_cursor - static_cast<double>(idx));
        const float a = samples[idx];
        const float b = idx + 1 < n ? samples[idx + 1] : (loop ? samples[0] : 0.0f);
        const float s = a + (b - a) * frac;
        // Reaches 1 on the last frame, where the next mix's ramp begins: over 4 frames it is 0.25,
        // 0.5, 0.75, 1.
        const float t = static_cast<float>(i + 1) * ramp;
        out[2 * i] += s * (from.left + (target.left - from.left) * t);
        out[2 * i + 1] += s * (from.right + (target.right - from.right) * t);
        m_cursor += step;
    }
    // Catches a clip that ends with the last frame, so it counts as stopped in this update and not
    // one later. A looping cursor may stay past the end until the next mix wraps it.
    if (!loop && static_cast<size_t>(m_cursor) >= n) {
        m_playing = false;
        m_cursor = 0.0;
    }
}

}  // namespace bt
