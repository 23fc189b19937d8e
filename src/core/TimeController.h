#pragma once
// Slow motion and the pause. Every change of the game time scale also scales
// the physics step length, so physics stays smooth when slowed. The ramps run
// on real time, at the same pace however slow the game is.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class TimeController : public Component {
public:
    static void Reflect(Fields<TimeController>& f);
    static inline Handle<TimeController> Instance;

    // Seconds (real) over which the scale falls by 1; must be > 0.
    float m_slomoLength = 1.0f;
    // Seconds (real) over which the scale rises by 1; must be > 0.
    float m_speedUpLength = 1.0f;
    // Physics step length at normal speed, read on the first frame.
    float m_startingFixedDeltaTime = 0.02f;

    void SlowDownInstantly(float _slomoFactor);
    void SpeedUpInstantly();
    Routine DoSlowDownIncrementCO(float _slomoFactor);
    void DoSlowDownIncrement(float _slomoFactor);
    Routine DoSlowDownAndSpeedUpCO(float _slomoFactor);
    void DoSlowDownAndSpeedUp(float _slomoFactor);
    void Pause();

    Routine SlownDownCO(float _slomoFactor);
    Routine SpeedUpCO();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    void Set(float scale, float step);
};

}  // namespace bt
