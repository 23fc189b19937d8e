// The master bus limiter: whatever goes in, nothing comes out above the
// ceiling, the gain moves smoothly (no clipping edges), a signal under the
// ceiling passes untouched, and the gain comes back after a peak.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "host/audio/Limiter.h"

namespace bt {
namespace {

constexpr int RATE = 48000;
constexpr size_t CHUNK = 800;  // a 60 Hz frame's worth, as the mixer hands it over

float Sine(size_t i, float hz, float amplitude) {
    return amplitude * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / RATE);
}

struct Limited {
    std::vector<float> in, out;  // interleaved stereo
    float peakReductionDb = 0.0f;
    float endReductionDb = 0.0f;
    size_t delay = 0;
};

// Feeds frames of f(i) (left) and 0.5 f(i) (right) through a limiter.
Limited Limit(const std::function<float(size_t)>& f, size_t frames) {
    PeakLimiter lim;
    lim.Prepare(RATE);
    Limited r;
    r.delay = lim.LookaheadFrames();
    for (size_t i = 0; i < frames; ++i) {
        r.in.push_back(f(i));
        r.in.push_back(0.5f * f(i));
    }
    r.out = r.in;
    for (size_t at = 0; at < frames; at += CHUNK) {
        lim.Process(r.out.data() + 2 * at, std::min(CHUNK, frames - at));
        r.peakReductionDb = std::max(r.peakReductionDb, lim.LastPeakReductionDb());
    }
    r.endReductionDb = lim.GainReductionDb();
    return r;
}

struct Case {
    const char* name;
    std::function<float(size_t)> signal;
    float expectedReductionDb;  // the loudest peak over the ceiling
};

TEST(PeakLimiter, NothingPassesTheCeilingAndTheGainMovesSmoothly) {
    const float ceiling = PeakLimiter::DEFAULT_CEILING;
    const auto over = [&](float peak) { return 20.0f * std::log10(peak / ceiling); };
    const Case cases[] = {
        {"full-scale sine", [](size_t i) { return Sine(i, 1000.0f, 1.0f); }, over(1.0f)},
        // 200 ms at +12 dBFS between stretches at -10 dBFS.
        {"+12 dB burst",
         [](size_t i) { return Sine(i, 440.0f, i >= RATE / 4 && i < RATE / 4 + RATE / 5 ? 3.981f : 0.316f); },
         over(3.981f)},
        {"single-sample spike", [](size_t i) { return i == RATE / 4 ? 8.0f : Sine(i, 300.0f, 0.1f); },
         over(8.0f)},
        {"square at +6 dBFS", [](size_t i) { return (i / 60) % 2 == 0 ? 2.0f : -2.0f; }, over(2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Limited r = Limit(c.signal, RATE + RATE / 2);
        float peak = 0.0f;
        for (float x : r.out) peak = std::max(peak, std::abs(x));
        EXPECT_LE(peak, ceiling);
        EXPECT_NEAR(r.peakReductionDb, c.expectedReductionDb, 0.05f);
        // The output is the delayed input times one smooth gain: the gain
        // seen on both channels agrees, and it steps by at most what the
        // look-ahead ramp allows (a clipper would jump).
        const float maxStep = 1.0f / static_cast<float>(r.delay + 1) + 1e-4f;
        float previous = -1.0f;
        size_t previousAt = 0;
        for (size_t i = r.delay; i < r.out.size() / 2; ++i) {
            const float x = r.in[2 * (i - r.delay)];
            if (std::abs(x) < 0.05f) continue;
            const float g = r.out[2 * i] / x;
            EXPECT_NEAR(r.out[2 * i + 1], 0.5f * x * g, 1e-5f) << "frame " << i;
            if (previous >= 0.0f) {
                ASSERT_LE(std::abs(g - previous), maxStep * static_cast<float>(i - previousAt))
                    << "frame " << i;
            }
            previous = g;
            previousAt = i;
        }
    }
}

TEST(PeakLimiter, QuietSoundPassesUnchangedAndTheGainRecoversAfterAPeak) {
    // Under the ceiling: the same samples, only later by the look-ahead.
    const Limited quiet = Limit([](size_t i) { return Sine(i, 1000.0f, 0.85f); }, RATE / 2);
    for (size_t i = quiet.delay; i < quiet.out.size() / 2; ++i) {
        ASSERT_EQ(quiet.out[2 * i], quiet.in[2 * (i - quiet.delay)]) << "frame " << i;
    }
    EXPECT_EQ(quiet.peakReductionDb, 0.0f);

    // A burst, then a second of quiet: the gain is back to (almost) one,
    // not stuck down.
    const Limited burst =
        Limit([](size_t i) { return Sine(i, 440.0f, i < RATE / 10 ? 4.0f : 0.3f); }, RATE + RATE / 10);
    EXPECT_GT(burst.peakReductionDb, 10.0f);
    EXPECT_LT(burst.endReductionDb, 0.01f);
    const size_t last = burst.out.size() / 2 - 1;
    EXPECT_NEAR(burst.out[2 * last], burst.in[2 * (last - burst.delay)], 1e-3f);
}

}  // namespace
}  // namespace bt
