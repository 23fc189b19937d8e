#pragma once
// The F3 overlay: frames per second, the frame's phase timings, draw calls,
// triangles and live objects, as UI draw items in the top-left corner.

#include <array>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "host/Engine.h"
#include "host/render/RenderStats.h"
#include "host/ui/UiDrawList.h"

namespace bt::render {

class DebugOverlay {
public:
    bool Visible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }
    void Toggle() { m_visible = !m_visible; }

    // Once per frame with its real length and how it was spent.
    void AddFrame(float realSeconds, float updateMs, float renderMs, float presentMs);
    // Fills out (cleared first) with the overlay's items.
    void Build(Engine& engine, const RenderStats& stats, glm::vec2 screen, UiDrawList& out);

    float FramesPerSecond() const { return m_fps; }

private:
    bool m_visible = false;
    // Running sums, turned into averages twice a second.
    float m_window = 0.0f;
    int m_frames = 0;
    float m_sumUpdate = 0.0f, m_sumRender = 0.0f, m_sumPresent = 0.0f;
    float m_fps = 0.0f, m_frameMs = 0.0f, m_updateMs = 0.0f, m_renderMs = 0.0f, m_presentMs = 0.0f;
    // Engine phase profile at the last average (engine profiling must be on).
    std::array<double, static_cast<size_t>(FramePhase::COUNT)> m_lastPhases{};
    std::array<double, static_cast<size_t>(FramePhase::COUNT)> m_phaseMs{};
    uint64_t m_lastProfiledFrames = 0;
    std::string m_scratch;
};

}  // namespace bt::render
