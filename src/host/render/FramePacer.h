#pragma once
// Keeps a frame loop without vsync at the display's refresh rate: each frame
// is due one period after the one before, so short frames wait out the rest
// of their period and the rate does not drift with the sleep's rounding. A
// loop that falls behind by more than a period starts counting afresh
// instead of rushing frames to catch up.

namespace bt::render {

// Seconds per frame at a refresh rate in hertz; 60 Hz when it is unknown (0
// or less, as SDL reports it then).
double FramePeriodSeconds(int refreshHz);

class FramePacer {
public:
    explicit FramePacer(double periodSeconds) : m_period(periodSeconds) {}
    double Period() const { return m_period; }
    // Called when a frame is done at time now (seconds on any steady clock):
    // how long to wait before starting the next one (0 when it is late).
    double WaitAfterFrame(double now);

private:
    double m_period;
    double m_due = -1.0;  // when the next frame may start; < 0 before the first
};

}  // namespace bt::render
