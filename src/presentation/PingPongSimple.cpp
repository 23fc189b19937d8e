/*
 * Runs a motion routine on its object, either one sine routine or a loop of legs whose direction
 * is negated before each leg. PingPongCO picks the mode when it starts, and the travel methods
 * hand the current fields to the shared pingpong functions. SwitchOnOff uses m_isRunning so that
 * repeated requests for the same state change nothing.
 */
#include "presentation/PingPongSimple.h"

#include "presentation/PingPongMotion.h"

namespace bt {

void PingPongSimple::Reflect(Fields<PingPongSimple>& f) {
    f.Field("MoveDir", &PingPongSimple::MoveDir)
        .Field("Speed", &PingPongSimple::Speed)
        .Field("TravelDistance", &PingPongSimple::TravelDistance)
        .Field("rotationSpeed", &PingPongSimple::rotationSpeed)
        .Field("IsSinWave", &PingPongSimple::IsSinWave)
        .Field("RunAtStart", &PingPongSimple::RunAtStart)
        .Operation("SwitchOnOff", &PingPongSimple::SwitchOnOff);
}

void PingPongSimple::OnCreate() { ThisTransform = &GetTransform(); }

void PingPongSimple::OnEnable() {
    if (RunAtStart) StartRoutine(PingPongCO());
}

Routine PingPongSimple::PingPongCO() {
    m_isRunning = true;
    if (IsSinWave) {
        StartRoutine(TravelSinCO());
        co_return;
    }
    for (;;) {
        // The sign flips before the leg, so MoveDir (0, 1, 0) makes the first leg (0, -1, 0).
        MoveDir = -MoveDir;
        co_await StartRoutine(TravelCO());
    }
}

Routine PingPongSimple::TravelCO() { return pingpong::Travel(*this, MoveDir, Speed, TravelDistance, rotationSpeed); }

Routine PingPongSimple::TravelSinCO() { return pingpong::TravelSin(*this, MoveDir, TravelDistance, rotationSpeed); }

void PingPongSimple::SwitchOnOff(bool On) {
    if (On && !m_isRunning) {
        StartRoutine(PingPongCO());
    } else if (!On && m_isRunning) {
        m_isRunning = false;
        StopAllRoutines();
    }
}

}  // namespace bt
