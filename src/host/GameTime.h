#pragma once
// Game and real time of the frame loop.

#include <algorithm>
#include <cstdint>

namespace bt {

class GameTime {
public:
    // The pause scale is the single-precision float nearest to one millionth.
    static constexpr float PAUSED_SCALE = 1e-6f;

    float TimeScale() const { return m_timeScale; }
    void SetTimeScale(float s) { m_timeScale = std::max(0.0f, s); }

    // Scaled seconds of this frame; inside physics-step callbacks, the step.
    float DeltaTime() const { return m_inPhysicsStep ? m_fixedDeltaTime : m_deltaTime; }
    // Real seconds since the previous frame, whatever the time scale.
    float UnscaledDeltaTime() const { return m_unscaledDeltaTime; }
    // Physics step length in game seconds.
    float FixedDeltaTime() const { return m_fixedDeltaTime; }
    void SetFixedDeltaTime(float s) { m_fixedDeltaTime = std::max(1e-7f, s); }
    // The longest real frame time that is passed on to the game.
    float MaximumDeltaTime() const { return m_maximumDeltaTime; }
    void SetMaximumDeltaTime(float s) { m_maximumDeltaTime = s; }

    double Time() const { return m_time; }
    double RealTime() const { return m_realTime; }
    uint64_t FrameCount() const { return m_frameCount; }
    bool InPhysicsStep() const { return m_inPhysicsStep; }

    // Engine side.
    void BeginFrame(float realSeconds) {
        ++m_frameCount;
        m_unscaledDeltaTime = realSeconds;
        m_realTime += realSeconds;
        m_deltaTime = std::min(realSeconds, m_maximumDeltaTime) * m_timeScale;
        m_time += m_deltaTime;
    }
    void SetInPhysicsStep(bool on) { m_inPhysicsStep = on; }

private:
    float m_timeScale = 1.0f;
    float m_deltaTime = 0.0f;
    float m_unscaledDeltaTime = 0.0f;
    float m_fixedDeltaTime = 0.02f;
    float m_maximumDeltaTime = 1.0f / 3.0f;
    double m_time = 0.0;
    double m_realTime = 0.0;
    uint64_t m_frameCount = 0;
    bool m_inPhysicsStep = false;
};

}  // namespace bt
