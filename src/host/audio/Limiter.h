#pragma once
// The master bus limiter: a look-ahead peak limiter that keeps every output
// sample at or under its ceiling without clipping. The signal is delayed by
// the look-ahead; the gain needed by the loudest sample ahead is held over
// that window and ramped in over it (attack), so the gain is already down
// when a peak arrives, and it recovers smoothly afterwards (release).
//
// The gain is the mean, over the look-ahead, of an envelope that is never
// above the held minimum of the gain each sample needs; every value of that
// mean's window saw the sample leaving the delay, so the output cannot pass
// the ceiling. Buffers are sized in Prepare; Process allocates nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bt {

class PeakLimiter {
public:
    static constexpr float DEFAULT_CEILING = 0.8855f;  // -1.06 dBFS: under -1 dBFS with rounding to spare
    static constexpr float LOOKAHEAD_SECONDS = 0.005f;
    static constexpr float RELEASE_SECONDS = 0.12f;  // time constant of the recovery

    explicit PeakLimiter(float ceiling = DEFAULT_CEILING) : m_ceiling(ceiling) {}
    // Sizes the look-ahead for a sample rate and clears the state; a no-op
    // when the rate is unchanged.
    void Prepare(int sampleRate);
    // Limits interleaved stereo in place (the output lags the input by
    // LookaheadFrames()).
    void Process(float* interleavedStereo, size_t frames);

    float Ceiling() const { return m_ceiling; }
    size_t LookaheadFrames() const { return m_length - 1; }
    // Gain reduction in decibels (0 = untouched): now, and the largest of
    // the last Process call.
    float GainReductionDb() const;
    float LastPeakReductionDb() const { return m_lastPeakReductionDb; }

private:
    float m_ceiling;
    int m_rate = 0;
    size_t m_length = 0;  // frames in the look-ahead window, the frame leaving the delay included
    uint64_t m_frame = 0;
    // The input delayed by the look-ahead (stereo).
    std::vector<float> m_delay;
    // Sliding minimum of the needed gain: a ring of (frame, gain), values
    // increasing from front to back.
    std::vector<uint64_t> m_minFrame;
    std::vector<float> m_minGain;
    size_t m_minFront = 0, m_minCount = 0;
    // The envelope, and its moving mean over the look-ahead.
    float m_envelope = 1.0f;
    float m_releaseCoef = 0.0f;
    std::vector<float> m_box;
    double m_boxSum = 0.0;
    float m_gain = 1.0f;
    float m_lastPeakReductionDb = 0.0f;
};

}  // namespace bt
