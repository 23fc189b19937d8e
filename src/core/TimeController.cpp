/*
 * Drives the engine's time scale and physics step, either at once or as a ramp run by a routine.
 * The step at normal speed is read on the first frame, and later steps are computed from it. Each
 * ramp is a pair of routines: the outer one sets the starting point, waits for the inner one to
 * move the values frame by frame, then sets the exact end values.
 */
#include "core/TimeController.h"

#include "host/Engine.h"
#include "host/GameTime.h"

namespace bt {

void TimeController::Reflect(Fields<TimeController>& f) {
    f.Field("m_slomoLength", &TimeController::m_slomoLength)
        .Field("m_speedUpLength", &TimeController::m_speedUpLength)
        .Operation("SpeedUpInstantly", &TimeController::SpeedUpInstantly)
        .Operation("Pause", &TimeController::Pause)
        .Operation("SlowDownInstantly", &TimeController::SlowDownInstantly)
        .Operation("DoSlowDownIncrement", &TimeController::DoSlowDownIncrement)
        .Operation("DoSlowDownAndSpeedUp", &TimeController::DoSlowDownAndSpeedUp);
}

void TimeController::OnCreate() {
    if (!Instance) Instance = this;
}

void TimeController::OnFirstFrame() { m_startingFixedDeltaTime = GetScene().GetEngine().Time().FixedDeltaTime(); }

void TimeController::Set(float scale, float step) {
    GameTime& t = GetScene().GetEngine().Time();
    t.SetTimeScale(scale);
    t.SetFixedDeltaTime(step);
}

// A factor of 0.5 with a base step of 0.02 gives a step of 0.01, so physics still steps as often
// per real second.
void TimeController::SlowDownInstantly(float _slomoFactor) {
    Set(_slomoFactor, m_startingFixedDeltaTime * _slomoFactor);
}

void TimeController::SpeedUpInstantly() { Set(1.0f, m_startingFixedDeltaTime); }

Routine TimeController::DoSlowDownIncrementCO(float _slomoFactor) {
    // Starts from normal speed whatever the scale was, so the ramp has a known beginning.
    Set(1.0f, m_startingFixedDeltaTime);
    co_await StartRoutine(SlownDownCO(_slomoFactor));
    // The ramp stops up to 0.05 above the factor; this closes the gap and removes rounding drift
    // from the step.
    Set(_slomoFactor, _slomoFactor * m_startingFixedDeltaTime);
}

void TimeController::DoSlowDownIncrement(float _slomoFactor) { StartRoutine(DoSlowDownIncrementCO(_slomoFactor)); }

Routine TimeController::SlownDownCO(float _slomoFactor) {
    GameTime& t = GetScene().GetEngine().Time();
    // A ramp of no length is instant: the caller snaps to the factor.
    if (!(m_slomoLength > 0.0f)) co_return;
    // With a length of 2 the scale falls by 0.5 per real second, so going from 1 to a factor of
    // 0.25 leaves the loop at about 0.30, after some 1.4 seconds.
    const float rate = 1.0f / m_slomoLength;
    while (t.TimeScale() > _slomoFactor + 0.05f) {
        const float dt = t.UnscaledDeltaTime();
        t.SetTimeScale(t.TimeScale() - rate * dt);
        t.SetFixedDeltaTime(t.FixedDeltaTime() - rate * dt * m_startingFixedDeltaTime);
        co_await WaitFrame{};
    }
}

Routine TimeController::DoSlowDownAndSpeedUpCO(float _slomoFactor) {
    Set(_slomoFactor, _slomoFactor * m_startingFixedDeltaTime);
    co_await StartRoutine(SpeedUpCO());
    // The last frame of the ramp can overshoot 1, so the exact values are set again.
    Set(1.0f, m_startingFixedDeltaTime);
}

void TimeController::DoSlowDownAndSpeedUp(float _slomoFactor) { StartRoutine(DoSlowDownAndSpeedUpCO(_slomoFactor)); }

Routine TimeController::SpeedUpCO() {
    GameTime& t = GetScene().GetEngine().Time();
    if (!(m_speedUpLength > 0.0f)) co_return;
    const float rate = 1.0f / m_speedUpLength;
    while (t.TimeScale() < 1.0f) {
        const float dt = t.UnscaledDeltaTime();
        t.SetTimeScale(t.TimeScale() + rate * dt);
        t.SetFixedDeltaTime(t.FixedDeltaTime() + rate * dt * m_startingFixedDeltaTime);
        co_await WaitFrame{};
    }
}

void TimeController::Pause() {
    // A ramp still running would write a new scale on its next frame and undo the pause.
    StopAllRoutines();
    GetScene().GetEngine().Time().SetTimeScale(GameTime::PAUSED_SCALE);
}

}  // namespace bt
