#include "host/render/FramePacer.h"

namespace bt::render {

double FramePeriodSeconds(int refreshHz) { return 1.0 / static_cast<double>(refreshHz > 0 ? refreshHz : 60); }

double FramePacer::WaitAfterFrame(double now) {
    if (m_due < 0.0 || now > m_due + m_period) m_due = now;  // the first frame, or too late to keep the beat
    const double wait = m_due > now ? m_due - now : 0.0;
    m_due += m_period;
    return wait;
}

}  // namespace bt::render
