/*
 * Averages frame timings over windows of at least half a second and formats them, with render,
 * scene and audio counters, into one text block over a background quad. AddFrame gathers the sums
 * and refreshes the averages, and Build only reads those, so the timings hold still between
 * refreshes while the counters are current at each call. Until the first window closes the timings
 * read zero.
 */
#include "host/render/DebugOverlay.h"

#include <fmt/format.h>

#include "host/Engine.h"
#include "host/audio/AudioSystem.h"

namespace bt::render {

void DebugOverlay::AddFrame(float realSeconds, float updateMs, float renderMs, float presentMs) {
    m_window += realSeconds;
    ++m_frames;
    m_sumUpdate += updateMs;
    m_sumRender += renderMs;
    m_sumPresent += presentMs;
    if (m_window < 0.5f) return;
    const float n = static_cast<float>(m_frames);
    // Both figures come from the whole window, not from single frames: 30 frames in 0.5 s give 60
    // fps and 16.67 ms.
    m_fps = n / m_window;
    m_frameMs = m_window * 1000.0f / n;
    m_updateMs = m_sumUpdate / n;
    m_renderMs = m_sumRender / n;
    m_presentMs = m_sumPresent / n;
    m_window = 0.0f;
    m_frames = 0;
    m_sumUpdate = m_sumRender = m_sumPresent = 0.0f;
    if (Engine* e = Engine::Current(); e != nullptr && e->Options().profile) {
        // The engine's frame count and phase seconds are running totals, so the values kept from
        // the last refresh are subtracted to get this window's share. With no newly profiled
        // frames the phase shows 0 instead of dividing by zero.
        const uint64_t frames = e->ProfiledFrames() - m_lastProfiledFrames;
        for (size_t i = 0; i < m_phaseMs.size(); ++i) {
            const double sum = e->PhaseSeconds()[i];
            m_phaseMs[i] = frames > 0 ? (sum - m_lastPhases[i]) * 1000.0 / static_cast<double>(frames) : 0.0;
            m_lastPhases[i] = sum;
        }
        m_lastProfiledFrames = e->ProfiledFrames();
    }
}

void DebugOverlay::Build(Engine& engine, const RenderStats& s, glm::vec2 screen, UiDrawList& out) {
    // Clearing comes before the visibility test, so a hidden overlay leaves an empty list, not the
    // previous items.
    out.Clear();
    if (!m_visible) return;
    (void)screen;
    m_scratch.clear();
    fmt::format_to(std::back_inserter(m_scratch), "{:.1f} fps  {:.2f} ms\n", m_fps, m_frameMs);
    fmt::format_to(std::back_inserter(m_scratch), "update {:.2f}  render {:.2f}  present {:.2f} ms\n", m_updateMs,
                   m_renderMs, m_presentMs);
    fmt::format_to(std::back_inserter(m_scratch), "draws {} (shadow {})  triangles {}\n", s.drawCalls,
                   s.shadowDrawCalls, s.triangles);
    fmt::format_to(std::back_inserter(m_scratch), "renderers {}  instances {}  faded {}  meshes {}\n", s.renderers,
                   s.instances, s.transparent, s.meshes);
    fmt::format_to(std::back_inserter(m_scratch), "objects {}  particles {}  ui {}", engine.GetScene().ObjectCount(),
                   s.particles, s.uiQuads);
    const AudioStats a = engine.Audio().Stats();
    fmt::format_to(std::back_inserter(m_scratch), "\naudio voices {}  limiter -{:.1f} dB  underruns {}", a.voices,
                   a.limiterReductionDb, a.underruns);
    // Must match the line breaks in the text above, since the background height is computed from
    // it.
    int lines = 6;
    if (engine.Options().profile) {
        for (size_t i = 0; i < m_phaseMs.size(); ++i) {
            fmt::format_to(std::back_inserter(m_scratch), "{}{} {:.2f}", i % 3 == 0 ? "\n" : "   ",
                           FramePhaseName(static_cast<FramePhase>(i)), m_phaseMs[i]);
            // Phases go three to a row; indices 0, 3, 6 start a new one, so seven phases would add
            // three lines.
            if (i % 3 == 0) ++lines;
        }
    } else {
        m_scratch += "\nphases: run with --profile";
        ++lines;
    }
    const float size = 15.0f;
    const float lineHeight = 18.0f;
    UiDrawItem bg;
    bg.kind = UiDrawItem::Kind::QUAD;
    bg.quad.min = glm::vec2(8.0f, 8.0f);
    // The extra 14 pixels are the 7 pixel text inset at top and bottom; 7 lines give 14 + 126 =
    // 140 pixels.
    bg.quad.max = glm::vec2(8.0f + 430.0f, 8.0f + 14.0f + lineHeight * static_cast<float>(lines));
    bg.quad.color = glm::vec4(0.05f, 0.06f, 0.08f, 0.72f);
    bg.quad.cornerRadius = 8.0f;
    out.items.push_back(bg);
    UiDrawItem text;
    text.kind = UiDrawItem::Kind::TEXT;
    text.text.text = m_scratch;
    text.text.min = bg.quad.min + glm::vec2(10.0f, 7.0f);
    text.text.max = bg.quad.max - glm::vec2(10.0f, 7.0f);
    text.text.size = size;
    text.text.color = glm::vec4(0.92f, 0.96f, 0.88f, 1.0f);
    text.text.verticalCenter = false;
    out.items.push_back(text);
}

}  // namespace bt::render
