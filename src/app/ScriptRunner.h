#pragma once
// `--script FILE`: a run driven by a plain text file of actions, one a line,
// headless or in a window. `#` starts a comment (outside quotes); blank
// lines are skipped. A NAME or TEXT is the rest of the line, trimmed, or a
// "quoted" string (\" and \\ inside), so labels with spaces and Chinese
// texts can be written as they show.
//
//   press NAME        press the active, visible button whose object name or
//                     label text is NAME (a button still playing in gets up
//                     to PRESS_GRACE_SECONDS to settle)
//   wait N            N game seconds (real seconds while the game is paused)
//   wait N frames     N frames
//   until NAME        until an object of that name is active or a label with
//                     that text is shown; at most UNTIL_LIMIT_SECONDS game
//                     seconds (real ones while paused)
//   expect NAME TEXT  the label of the active object NAME shows TEXT
//   autoplay on|off   the built-in player plays the level that is loaded or
//                     the next one that loads, and every later one until off
//   screenshot PATH   in a window, write the current frame as PNG (headless
//                     runs skip it with a warning)
//   quit              end the run
//
// A failing action stops the run with "FILE:LINE: ACTION: why"; so does a
// run that ends (frame limit, the game quitting) before the script does.
// After the last action the run goes on as without a script.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Engine.h"
#include "host/FileSystem.h"

namespace bt {

class Autoplay;
class SceneObject;
class SyntheticInput;
class UiSystem;
namespace render {
class GlRenderer;
}

struct ScriptAction {
    enum class Kind { PRESS, WAIT_SECONDS, WAIT_FRAMES, UNTIL, EXPECT, AUTOPLAY, SCREENSHOT, QUIT };
    Kind kind = Kind::QUIT;
    int line = 0;
    std::string text;   // the action as written, without its comment
    std::string name;   // press, until, expect: the name; screenshot: the path
    std::string value;  // expect: the text
    double seconds = 0.0;
    uint64_t frames = 0;
    bool on = false;  // autoplay
};

// Parses a script; "" or "WHERE:LINE: ACTION: why" for its first fault.
std::string ParseScript(std::string_view text, const std::string& where, std::vector<ScriptAction>& out);
// Reads and parses the file (at most 1 MiB); "" or the fault.
std::string LoadScript(FileSystem& files, const Path& file, std::vector<ScriptAction>& out);

class ScriptRunner final : public EngineSystem {
public:
    static constexpr double UNTIL_LIMIT_SECONDS = 600.0;
    static constexpr double PRESS_GRACE_SECONDS = 2.0;
    // Below this time scale the game counts as paused and waits count real seconds.
    static constexpr float PAUSED_BELOW = 1e-3f;

    struct Setup {
        std::string where;  // the file's name, for the messages
        std::vector<ScriptAction> actions;
        // Whether a scene name is a level's (the built-in player plays those).
        std::function<bool(const std::string&)> isLevel;
        uint64_t seed = 0;  // the built-in player's choices
    };

    // Adds itself to the engine (after the UI, so a press sees this frame's
    // layout); leaves it when destroyed.
    ScriptRunner(Engine& engine, SyntheticInput& synthetic, UiSystem& ui, Setup setup);
    ~ScriptRunner() override;
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs the actions due in this frame.
    void PollInput() override;
    // Between frames (after the frame is drawn): starts or stops the built-in
    // player and writes a requested screenshot. The program's frame loops
    // call it, outside the engine's walk over its systems.
    void AfterFrame();
    // The window's renderer while it exists (screenshots); null when gone.
    void SetRenderer(render::GlRenderer* renderer) { m_renderer = renderer; }

    // The run stopped for a reason of its own: unless the script has ended,
    // the action under way fails with that reason.
    void RunEnded(const std::string& why);

    bool Ended() const { return m_pc >= m_actions.size(); }
    bool Failed() const { return !m_error.empty(); }
    // "WHERE:LINE: ACTION: why" of the failure, else "".
    const std::string& Error() const { return m_error; }
    // The line of the failed action; none while nothing failed.
    std::optional<int> FailedLine() const { return m_failedLine; }
    bool AutoplayRunning() const { return m_autoplay != nullptr; }

private:
    enum class Step { NEXT_NOW, NEXT_FRAME, WAITING, FAILED };
    struct Candidate {
        SceneObject* object = nullptr;
        int32_t sortOrder = 0;
    };

    Step Run(const ScriptAction& a);
    Step Press(const ScriptAction& a);
    Step Until(const ScriptAction& a);
    Step Expect(const ScriptAction& a);
    Step Fail(const ScriptAction& a, const std::string& why);
    // Seconds of the script's clock in this frame.
    double FrameSeconds();
    void FindButtons(const std::string& name);
    // "" when a press at its centre reaches the object now, else why not.
    std::string WhyNotPressable(SceneObject& button, glm::vec2& centre);
    bool LabelShown(const std::string& text) const;

    Engine& m_engine;
    SyntheticInput& m_synthetic;
    UiSystem& m_ui;
    std::string m_where;
    std::vector<ScriptAction> m_actions;
    std::function<bool(const std::string&)> m_isLevel;
    uint64_t m_seed = 0;

    size_t m_pc = 0;
    bool m_begun = false;      // the current action has had its first frame
    double m_clock = 0.0;      // seconds of the current action
    double m_realClock = 0.0;  // real seconds of the current action
    uint64_t m_frames = 0;     // frames of the current action
    std::string m_error;
    std::optional<int> m_failedLine;

    bool m_autoplayWanted = false;
    std::unique_ptr<Autoplay> m_autoplay;
    std::string m_screenshotPath;  // written after this frame, then the action ends
    render::GlRenderer* m_renderer = nullptr;
    std::vector<Candidate> m_candidates;  // within a press only; the storage is kept
};

}  // namespace bt
