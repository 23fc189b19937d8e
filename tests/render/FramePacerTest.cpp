// The frame cap of a loop without vsync.

#include <gtest/gtest.h>

#include "host/render/FramePacer.h"

namespace {

using bt::render::FramePacer;
using bt::render::FramePeriodSeconds;

TEST(FramePacerTest, PeriodFollowsTheRefreshRateAndFallsBackTo60Hz) {
    const struct {
        int hz;
        double period;
    } cases[] = {{60, 1.0 / 60}, {144, 1.0 / 144}, {75, 1.0 / 75}, {0, 1.0 / 60}, {-1, 1.0 / 60}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(FramePeriodSeconds(c.hz), c.period) << c.hz;
}

TEST(FramePacerTest, ShortFramesWaitOutTheirPeriodWithoutDrift) {
    const double period = 0.01;
    FramePacer pacer(period);
    // Each frame takes 3 ms of work after the previous wait ended.
    double t = 100.0;
    double start = t;
    for (int frame = 0; frame < 50; ++frame) {
        t += 0.003;
        const double wait = pacer.WaitAfterFrame(t);
        EXPECT_GE(wait, 0.0);
        t += wait;
    }
    // 50 frames released on a 10 ms beat: the 50th release is 49 periods
    // after the first, the first waiting nothing.
    EXPECT_NEAR(t - (start + 0.003), 49 * period, 1e-9);
}

TEST(FramePacerTest, SlowFramesDoNotWaitAndALongStallRestartsTheBeat) {
    FramePacer pacer(0.01);
    EXPECT_DOUBLE_EQ(pacer.WaitAfterFrame(1.000), 0.0);
    EXPECT_NEAR(pacer.WaitAfterFrame(1.004), 0.006, 1e-12);  // due at 1.010
    EXPECT_DOUBLE_EQ(pacer.WaitAfterFrame(1.025), 0.0) << "5 ms late: no wait";
    EXPECT_NEAR(pacer.WaitAfterFrame(1.027), 0.003, 1e-12) << "back on the beat at 1.030";
    // A stall of half a second: the next frames keep 10 ms from it instead
    // of running without a wait until the lost time is made up.
    EXPECT_DOUBLE_EQ(pacer.WaitAfterFrame(1.500), 0.0);
    EXPECT_NEAR(pacer.WaitAfterFrame(1.501), 0.009, 1e-12);
}

}  // namespace
