#include "host/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace bt {

void PeakLimiter::Prepare(int sampleRate) {
    if (sampleRate == m_rate && m_length > 0) return;
    m_rate = std::max(sampleRate, 1);
    m_length =
        std::max<size_t>(1, static_cast<size_t>(std::lround(LOOKAHEAD_SECONDS * static_cast<float>(m_rate))));
    m_delay.assign(m_length * 2, 0.0f);
    m_minFrame.assign(m_length, 0);
    m_minGain.assign(m_length, 1.0f);
    m_minFront = 0;
    m_minCount = 0;
    m_box.assign(m_length, 1.0f);
    m_boxSum = static_cast<double>(m_length);
    m_envelope = 1.0f;
    m_gain = 1.0f;
    m_frame = 0;
    m_releaseCoef = 1.0f - std::exp(-1.0f / (RELEASE_SECONDS * static_cast<float>(m_rate)));
}

float PeakLimiter::GainReductionDb() const {
    return m_gain >= 1.0f ? 0.0f : -20.0f * std::log10(m_gain);
}

void PeakLimiter::Process(float* s, size_t frames) {
    if (m_length == 0) Prepare(48000);
    const size_t len = m_length;
    float minGain = 1.0f;
    for (size_t i = 0; i < frames; ++i) {
        float& l = s[2 * i];
        float& r = s[2 * i + 1];
        const float peak = std::max(std::abs(l), std::abs(r));
        const float need = peak > m_ceiling ? m_ceiling / peak : 1.0f;

        // Held minimum of the needed gain over the last `len` frames.
        while (m_minCount > 0 && m_minGain[(m_minFront + m_minCount - 1) % len] >= need) --m_minCount;
        const size_t back = (m_minFront + m_minCount) % len;
        m_minFrame[back] = m_frame;
        m_minGain[back] = need;
        ++m_minCount;
        while (m_minFrame[m_minFront] + len <= m_frame) {
            m_minFront = (m_minFront + 1) % len;
            --m_minCount;
        }
        const float held = m_minGain[m_minFront];

        // Instant down to the held gain, exponential recovery towards it.
        m_envelope = held < m_envelope ? held : m_envelope + (held - m_envelope) * m_releaseCoef;

        // Mean over the look-ahead ramps each change in over its length.
        const size_t slot = static_cast<size_t>(m_frame % len);
        m_boxSum += static_cast<double>(m_envelope) - static_cast<double>(m_box[slot]);
        m_box[slot] = m_envelope;
        if (slot == len - 1) {
            // Resummed once per window, so rounding never builds up.
            double sum = 0.0;
            for (float v : m_box) sum += v;
            m_boxSum = sum;
        }
        m_gain = std::min(1.0f, static_cast<float>(m_boxSum / static_cast<double>(len)));
        minGain = std::min(minGain, m_gain);

        // In goes this frame, out comes the one len - 1 frames older.
        m_delay[2 * slot] = l;
        m_delay[2 * slot + 1] = r;
        const size_t out = (slot + 1) % len;
        // The clamp only catches float rounding at the ceiling.
        l = std::clamp(m_delay[2 * out] * m_gain, -m_ceiling, m_ceiling);
        r = std::clamp(m_delay[2 * out + 1] * m_gain, -m_ceiling, m_ceiling);
        ++m_frame;
    }
    m_lastPeakReductionDb = minGain >= 1.0f ? 0.0f : -20.0f * std::log10(minGain);
}

}  // namespace bt
