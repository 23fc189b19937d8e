/*
 * Turns elapsed real time into whole device frames and mixes the playing sources into one stereo
 * buffer. Update gathers the playing list into voices with their gains, cuts them to the loudest,
 * scales down stacked takes of one sound, mixes, limits and submits. Sources are held as raw
 * pointers in a registered list and a playing list. Each source stores its own index and listed
 * flag, which must change together with those lists.
 */
#include "host/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "host/Transform.h"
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
    m_buffer.reserve(2 * 48000);
    m_voices.reserve(256);
}

void AudioSystem::Register(AudioSource* s) {
    // Each source knows its place in the list, so a pool of thousands
    // registers and leaves in constant time a source.
    if (s->m_index != AudioSource::UNLISTED) return;
    s->m_index = m_sources.size();
    m_sources.push_back(s);
    // A source is listed at most once, so with this room starting a sound need not allocate.
    if (m_playing.capacity() < m_sources.capacity()) m_playing.reserve(m_sources.capacity());
    // Sources register when their objects are made (pools at level start),
    // so the per-mix voice list grows then, never while mixing.
    if (m_voices.capacity() < m_sources.capacity()) m_voices.reserve(m_sources.capacity());
}

void AudioSystem::Unregister(AudioSource* s) {
    if (s->m_index < m_sources.size() && m_sources[s->m_index] == s) {
        AudioSource* last = m_sources.back();
        // The last source fills the gap, so removal needs no shifting: taking out index 1 of 4
        // moves index 3 to 1.
        m_sources[s->m_index] = last;
        last->m_index = s->m_index;
        m_sources.pop_back();
    }
    // Must follow the swap: when s is itself the last entry, the swap has just written its old
    // index back.
    s->m_index = AudioSource::UNLISTED;
    if (s->m_listed) {
        // Erasing keeps the start order, which breaks ties between equally loud voices in Update.
        m_playing.erase(std::find(m_playing.begin(), m_playing.end(), s));
        s->m_listed = false;
    }
}

void AudioSystem::StartedPlaying(AudioSource* s) {
    // A source restarted while still listed keeps its place; a second entry would mix it twice per
    // update.
    if (s->m_listed) return;
    s->m_listed = true;
    m_playing.push_back(s);
}

void AudioSystem::DropStopped() {
    size_t kept = 0;
    for (AudioSource* s : m_playing) {
        if (s->IsPlaying()) {
            m_playing[kept++] = s;
        } else {
            s->m_listed = false;
        }
    }
    m_playing.resize(kept);
}

void AudioSystem::SetPaused(bool paused) {
    m_paused = paused;
    m_device->SetPaused(paused);
}

// The source's own volume is left out because MixInto applies it.
StereoGain AudioSystem::SpatialGain(const AudioSource& source) const {
    if (!source.spatial || !m_listener) return {};
    const glm::vec3 p = source.GetTransform().Position();
    const float distance = glm::length(p - m_listener->position);
    const float g = spatial::DistanceGain(distance, source.minDistance, source.maxDistance);
    const StereoGain pan = spatial::EqualPower(spatial::ScreenPan(*m_listener, p));
    return {pan.left * g, pan.right * g};
}

AudioStats AudioSystem::Stats() const {
    return AudioStats{m_limiter.LastPeakReductionDb(), m_device->Underruns(), m_voices.size()};
}

// Sums read loudness while scaling changes gain, so voices handled earlier do not alter the result
// for later ones. Twelve voices at 0.5 have power 3 against an allowed 3 * 0.25 = 0.75, so each is
// scaled by sqrt(0.25) = 0.5.
void AudioSystem::ThinStackedVoices() {
    // At most MAX_VOICES voices: comparing each with all is cheap and needs
    // no grouping storage.
    for (Voice& v : m_voices) {
        const AudioClip* clip = v.source->clip.get();
        float loudest = 0.0f, power = 0.0f;
        size_t same = 0;
        for (const Voice& w : m_voices) {
            const AudioClip* other = w.source->clip.get();
            if (other != clip && other->Family() != clip->Family()) continue;
            loudest = std::max(loudest, w.loudness);
            power += w.loudness * w.loudness;
            ++same;
        }
        const float allowed = SAME_SOUND_VOICES * loudest * loudest;
        // The power test also covers an all-silent family: 0 <= 0 skips the division by zero
        // below.
        if (static_cast<float>(same) <= SAME_SOUND_VOICES || power <= allowed) continue;
        const float scale = std::sqrt(allowed / power);
        v.gain.left *= scale;
        v.gain.right *= scale;
    }
}

void AudioSystem::Update(float realSeconds) {
    // Returning before time is added means a pause leaves no backlog to mix on resuming.
    if (m_paused) return;
    // The frames follow the frame's time, never the device's clock, so
    // clips end (and the game sees them end) the same with every device.
    const int rate = m_device->SampleRate();
    // The fraction of a frame carries over. Steps of 1/64 s at 44100 Hz are 689.0625 frames, so
    // 689 are mixed each time and 690 on every sixteenth update.
    m_pendingFrames += static_cast<double>(realSeconds) * rate;
    const auto frames = static_cast<size_t>(m_pendingFrames);
    if (frames == 0) return;
    m_pendingFrames -= static_cast<double>(frames);
    if (m_device->DiscardsOutput()) {
        for (AudioSource* s : m_playing) s->Advance(frames, rate);
        DropStopped();
        return;
    }
    m_voices.clear();
    for (AudioSource* s : m_playing) {
        // Stop and OnDisable leave the source listed, so stopped ones can still turn up here.
        if (!s->IsPlaying()) continue;
        // A source whose group was not found plays through index 0, Master.
        const float group = m_mixer.GroupGain(s->GroupIndex() < 0 ? 0 : s->GroupIndex());
        const StereoGain place = SpatialGain(*s);
        const StereoGain gain{group * place.left, group * place.right};
        m_voices.push_back(Voice{s, gain, std::max(gain.left, gain.right) * s->volume, m_voices.size()});
    }
    if (m_voices.size() > MAX_VOICES) {
        // Loudest first; among equals the one playing longer wins.
        std::sort(m_voices.begin(), m_voices.end(), [](const Voice& a, const Voice& b) {
            return a.loudness != b.loudness ? a.loudness > b.loudness : a.order < b.order;
        });
        for (size_t i = MAX_VOICES; i < m_voices.size(); ++i) m_voices[i].source->Advance(frames, rate);
        m_voices.resize(MAX_VOICES);
    }
    // Runs after the cut, so that voices nobody hears do not count towards a family's power.
    ThinStackedVoices();
    m_buffer.assign(frames * 2, 0.0f);
    for (const Voice& v : m_voices) {
        v.source->MixInto(m_buffer.data(), frames, rate, v.gain);
    }
    m_limiter.Prepare(rate);
    m_limiter.Process(m_buffer.data(), frames);
    m_device->Submit(m_buffer.data(), frames);
    // Mixing and advancing clear the flags of clips that ran out. Dropping them waits until the
    // loops are done, since it rewrites m_playing.
    DropStopped();
}

}  // namespace bt
