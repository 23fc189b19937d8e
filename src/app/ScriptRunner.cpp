/*
 * Turns script text into a list of actions and plays that list against the running engine. Each
 * frame PollInput advances m_pc through the list, and Run answers with a Step: go on at once, go
 * on next frame, stay on this action, or stop. Starting or stopping the built-in player and
 * writing screenshots are only requested there; AfterFrame carries them out, so a screenshot
 * action cannot finish unless the frame loop calls it. A failure stores m_error and quits the
 * engine, after which the script no longer advances.
 */
#include "app/ScriptRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "autoplay/Autoplay.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/input/Screen.h"
#include "host/input/SyntheticInput.h"
#include "host/render/GlRenderer.h"
#include "host/render/Screenshot.h"
#include "host/ui/Canvas.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/RectTransform.h"
#include "host/ui/Selectable.h"
#include "host/ui/Text.h"
#include "host/ui/UiSystem.h"

namespace bt {

namespace {

constexpr size_t MAX_SCRIPT_BYTES = size_t{1} << 20;
// The longest single wait, and the most frames one may name (the program's
// own frame limit).
constexpr double MAX_WAIT_SECONDS = 86400.0;
constexpr uint64_t MAX_WAIT_FRAMES = 10'000'000;
// A wait is over once its clock is this close to its length (sums of float
// frame times).
constexpr double CLOCK_EPSILON = 1e-6;
// The script's presses use a finger of their own, apart from the ones the
// built-in player and --input use.
constexpr int32_t SCRIPT_FINGER = 0x5C;
// Listed in the message for an unknown word, so it has to keep step with the branches of
// ParseAction.
constexpr const char* ACTIONS = "press, wait, until, expect, autoplay, screenshot, quit";

// A fixed set, so unlike std::isspace it does not depend on the locale and takes the negative
// chars that UTF-8 text can hold.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The result is a view of the same characters and lives no longer than they do.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The line up to a '#' that is outside quotes.
std::string_view WithoutComment(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Skips the character after a backslash, so in "a\"#b" the inner quote does not close the
        // string and the # stays part of it.
        if (quoted && c == '\\' && i + 1 < line.size()) {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '#' && !quoted) {
            return line.substr(0, i);
        }
    }
    return line;
}

// Takes one argument off the front of `rest`: a "quoted" string, or the
// first word (whole: the rest of the line). "" or why it is malformed.
std::string TakeArgument(std::string_view& rest, bool whole, std::string& out) {
    rest = Trim(rest);
    out.clear();
    if (!rest.empty() && rest.front() == '"') {
        // Starts after the opening quote and unescapes while copying: the backslash is dropped and
        // the next character taken as it is, so \n gives a plain n.
        size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
            out += rest[i];
        }
        if (i >= rest.size()) return "the quote is not closed";
        // What follows the closing quote stays in `rest` for the caller to judge: press "a" b is
        // refused because b is left over.
        rest = Trim(rest.substr(i + 1));
        return {};
    }
    size_t end = rest.size();
    // From `Main Menu` the whole form takes both words, the other form just `Main` and leaves
    // `Menu` in `rest`.
    if (!whole) {
        end = 0;
        while (end < rest.size() && !IsSpace(rest[end])) ++end;
    }
    out.assign(rest.substr(0, end));
    rest = Trim(rest.substr(end));
    return {};
}

bool ParseDouble(std::string_view s, double& out) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The pointer test refuses leftovers, as in 5s. from_chars accepts inf and nan, so isfinite
    // has to turn them away.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool ParseWhole(std::string_view s, uint64_t& out) {
    if (s.empty()) return false;
    // For an unsigned type from_chars takes no minus sign, so -1 fails; 2.5 fails by its leftover
    // characters, and a number too big for 64 bits by the error code.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "" or why the line is not an action; fills `a`.
std::string ParseAction(std::string_view body, ScriptAction& a) {
    std::string_view rest = body;
    std::string word;
    TakeArgument(rest, false, word);
    if (word == "press" || word == "until") {
        a.kind = word == "press" ? ScriptAction::Kind::PRESS : ScriptAction::Kind::UNTIL;
        // The name is the whole rest of the line, so press New Game works without quotes.
        if (std::string err = TakeArgument(rest, true, a.name); !err.empty()) return err;
        if (!rest.empty()) return "unexpected '" + std::string(rest) + "' after the quoted name";
        if (a.name.empty()) return word + " needs a NAME (an object's name or a label's text)";
        return {};
    }
    if (word == "wait") {
        std::string amount, unit;
        TakeArgument(rest, false, amount);
        TakeArgument(rest, false, unit);
        if (!rest.empty()) return "expected 'wait N' or 'wait N frames'";
        if (unit.empty()) {
            a.kind = ScriptAction::Kind::WAIT_SECONDS;
            if (!ParseDouble(amount, a.seconds) || a.seconds < 0.0 || a.seconds > MAX_WAIT_SECONDS) {
                return "expected 'wait N' with N game seconds from 0 to " +
                       std::to_string(static_cast<int>(MAX_WAIT_SECONDS)) + ", or 'wait N frames'";
            }
            return {};
        }
        if (unit != "frames" && unit != "frame")
            return "expected 'wait N' or 'wait N frames', not '" + unit + "'";
        a.kind = ScriptAction::Kind::WAIT_FRAMES;
        if (!ParseWhole(amount, a.frames) || a.frames > MAX_WAIT_FRAMES) {
            return "expected 'wait N frames' with N a whole number from 0 to " +
                   std::to_string(MAX_WAIT_FRAMES);
        }
        return {};
    }
    if (word == "expect") {
        a.kind = ScriptAction::Kind::EXPECT;
        // Only the text may run to the end of the line, so a name with spaces needs quotes here.
        if (std::string err = TakeArgument(rest, false, a.name); !err.empty()) return err;
        // Looked at before the value is taken, because TakeArgument strips the quotes. It tells
        // expect Score "", which asks for an empty label, from expect Score, which lacks its text.
        const bool quotedText = !rest.empty() && rest.front() == '"';
        if (std::string err = TakeArgument(rest, true, a.value); !err.empty()) return err;
        if (!rest.empty()) return "unexpected '" + std::string(rest) + "' after the quoted text";
        if (a.name.empty() || (a.value.empty() && !quotedText)) {
            return "expected 'expect NAME TEXT' (\"\" for an empty text)";
        }
        return {};
    }
    if (word == "autoplay") {
        a.kind = ScriptAction::Kind::AUTOPLAY;
        std::string state;
        TakeArgument(rest, false, state);
        if ((state != "on" && state != "off") || !rest.empty())
            return "expected 'autoplay on' or 'autoplay off'";
        a.on = state == "on";
        return {};
    }
    if (word == "screenshot") {
        a.kind = ScriptAction::Kind::SCREENSHOT;
        if (std::string err = TakeArgument(rest, true, a.name); !err.empty()) return err;
        if (!rest.empty()) return "unexpected '" + std::string(rest) + "' after the quoted path";
        if (a.name.empty()) return "screenshot needs a PATH";
        return {};
    }
    if (word == "quit") {
        a.kind = ScriptAction::Kind::QUIT;
        if (!rest.empty()) return "quit takes nothing after it";
        return {};
    }
    return "unknown action '" + word + "'; known: " + ACTIONS;
}

// The object or one of its parents is `ancestor`.
bool IsWithin(const SceneObject* object, const SceneObject& ancestor) {
    // A null object gives a null transform, so the loop does not run and the answer is false.
    for (const Transform* t = object != nullptr ? &object->GetTransform() : nullptr; t != nullptr;
         t = t->Parent()) {
        if (t->Owner() == &ancestor) return true;
    }
    return false;
}

// A panel above the object (up to its canvas) that is fully out, closed or
// still moving; null when none.
const PanelAnimator* UnsettledPanel(const SceneObject& object, bool forPress) {
    for (const Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
        const SceneObject& o = *t->Owner();
        if (const PanelAnimator* p = o.GetComponent<PanelAnimator>();
            p != nullptr && p->IsActiveAndEnabled()) {
            // A panel that is not visible blocks in both modes. For a press it must also be
            // interactive and have stopped playing.
            if (!p->Visible()) return p;
            if (forPress && (!p->Interactive() || p->IsPlaying())) return p;
        }
        // Tested after the panel, so a panel on the canvas object itself still counts, while those
        // above that canvas are not looked at.
        if (o.GetComponent<Canvas>() != nullptr) break;
    }
    return nullptr;
}

// An active, enabled label with this text below `object`.
bool HasLabel(const SceneObject& object, std::string_view text) {
    if (!object.ActiveInHierarchy()) return false;
    if (const Text* t = object.GetComponent<Text>();
        t != nullptr && t->IsActiveAndEnabled() && t->text == text)
        return true;
    for (const Transform* child : object.GetTransform().Children()) {
        // A label under a nested canvas does not count as the label of a button above that canvas.
        if (child->Owner()->GetComponent<Canvas>() != nullptr) continue;
        if (HasLabel(*child->Owner(), text)) return true;
    }
    return false;
}

// A label below `object` that shows this text, in no panel that is fully out.
bool ShowsLabel(const SceneObject& object, std::string_view text) {
    if (!object.ActiveInHierarchy()) return false;
    // A panel that is out hides all below it, so the search turns back here. That makes `until`
    // wait for the panel to appear, not just for its label to exist.
    if (const PanelAnimator* p = object.GetComponent<PanelAnimator>();
        p != nullptr && p->IsActiveAndEnabled() && !p->Visible()) {
        return false;
    }
    if (const Text* t = object.GetComponent<Text>();
        t != nullptr && t->IsActiveAndEnabled() && t->text == text)
        return true;
    for (const Transform* child : object.GetTransform().Children()) {
        // LabelShown starts from the active canvases one by one, so a nested one is searched from
        // there.
        if (child->Owner()->GetComponent<Canvas>() != nullptr) continue;
        if (ShowsLabel(*child->Owner(), text)) return true;
    }
    return false;
}

}  // namespace

std::string ParseScript(std::string_view text, const std::string& where, std::vector<ScriptAction>& out) {
    out.clear();
    // A byte-order mark some editors write is not part of the first action.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int line = 0;
    // The line == 0 test lets an empty text in once; it then leaves through the break below, with
    // no actions and no error.
    while (!text.empty() || line == 0) {
        const size_t nl = text.find('\n');
        // Without a line break nl is npos, and substr then gives all that is left, which covers an
        // unfinished last line.
        const std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++line;
        // The comment goes first, so the blanks before it are trimmed too: `wait 2  # pause`
        // becomes `wait 2`. Trim also removes the \r of Windows line ends.
        const std::string_view body = Trim(WithoutComment(raw));
        if (body.empty()) {
            if (text.empty()) break;
            continue;
        }
        ScriptAction a;
        a.line = line;
        // A copy, because body points into the caller's text, and LoadScript's string is gone when
        // it returns.
        a.text.assign(body);
        if (std::string why = ParseAction(body, a); !why.empty()) {
            out.clear();
            return where + ":" + std::to_string(line) + ": " + a.text + ": " + why;
        }
        out.push_back(std::move(a));
    }
    return {};
}

std::string LoadScript(FileSystem& files, const Path& file, std::vector<ScriptAction>& out) {
    std::vector<uint8_t> bytes;
    std::string err;
    // On a read error `out` keeps what it held; ParseScript is what clears it.
    if (!files.ReadAll(file, MAX_SCRIPT_BYTES, bytes, err)) return file.string() + ": " + err;
    const std::string text(bytes.begin(), bytes.end());
    return ParseScript(text, file.string(), out);
}

ScriptRunner::ScriptRunner(Engine& engine, SyntheticInput& synthetic, UiSystem& ui, Setup setup)
    : m_engine(engine),
      m_synthetic(synthetic),
      m_ui(ui),
      m_where(std::move(setup.where)),
      m_actions(std::move(setup.actions)),
      m_isLevel(std::move(setup.isLevel)),
      m_seed(setup.seed) {
    m_candidates.reserve(64);
    // Comes last, when the members are set, since the engine can call PollInput once the runner is
    // added.
    m_engine.AddSystem(this, SystemSlot::OTHER);
}

// Defined here because the header only declares Autoplay, and the unique_ptr needs the full type
// to delete it.
ScriptRunner::~ScriptRunner() {
    m_autoplay.reset();
    m_engine.RemoveSystem(this);
}

void ScriptRunner::PollInput() {
    // Actions that take no time run one after another within the frame; a
    // press ends the frame's turn, so the next action sees what it did.
    while (!Ended() && !Failed()) {
        // The reference stays good through the loop, as m_actions does not change after
        // construction.
        const ScriptAction& a = m_actions[m_pc];
        if (!m_begun) {
            Log::Debug("script: " + m_where + ":" + std::to_string(a.line) + ": " + a.text + " (frame " +
                       std::to_string(m_engine.Time().FrameCount()) + ")");
        }
        const Step s = Run(a);
        m_begun = true;
        // Both leave m_pc where it is. A waiting action runs again next frame with m_begun set; a
        // failed one ends the loop for good through Failed().
        if (s == Step::WAITING || s == Step::FAILED) return;
        ++m_pc;
        // The clocks belong to one action. Without this reset, a second `wait 1` would be over as
        // soon as it began.
        m_begun = false;
        m_clock = 0.0;
        m_realClock = 0.0;
        m_frames = 0;
        // m_pc has already moved on, so the next frame does not press again.
        if (s == Step::NEXT_FRAME) return;
    }
}

double ScriptRunner::FrameSeconds() {
    GameTime& t = m_engine.Time();
    // While paused, scaled time hardly moves and a wait would not end, so real time counts. The
    // cap keeps a stall from using up a wait: with a maximum of 0.1, a 3 second hitch adds 0.1.
    if (t.TimeScale() < PAUSED_BELOW) return std::min(t.UnscaledDeltaTime(), t.MaximumDeltaTime());
    return t.DeltaTime();
}

ScriptRunner::Step ScriptRunner::Run(const ScriptAction& a) {
    // Time of the action counts from the frame after it began.
    if (m_begun) {
        m_clock += FrameSeconds();
        // Neither scaled nor capped, unlike m_clock; the grace time of a press is measured with
        // it.
        m_realClock += m_engine.Time().UnscaledDeltaTime();
        ++m_frames;
    }
    switch (a.kind) {
        case ScriptAction::Kind::PRESS:
            return Press(a);
        case ScriptAction::Kind::WAIT_SECONDS:
            // `wait 0` is over in the frame it begins. For `wait 1`, a sum of 0.9999995 is close
            // enough.
            return m_clock + CLOCK_EPSILON >= a.seconds ? Step::NEXT_NOW : Step::WAITING;
        case ScriptAction::Kind::WAIT_FRAMES:
            // `wait 1 frames` sees 0 on its first pass and waits; the next frame counts 1 and goes
            // on.
            return m_frames >= a.frames ? Step::NEXT_NOW : Step::WAITING;
        case ScriptAction::Kind::UNTIL:
            return Until(a);
        case ScriptAction::Kind::EXPECT:
            return Expect(a);
        case ScriptAction::Kind::AUTOPLAY:
            // Started or stopped between frames, outside the engine's walk over its systems.
            m_autoplayWanted = a.on;
            // AfterFrame looks only at the last wish, so `autoplay on` and `autoplay off` in the
            // same frame start nothing new.
            return Step::NEXT_NOW;
        case ScriptAction::Kind::SCREENSHOT:
            // The first pass hands the path to AfterFrame and waits. The next pass finds it
            // cleared and goes on; if the write failed, PollInput no longer gets here.
            if (!m_begun) {
                if (m_renderer == nullptr) {
                    Log::Warning(m_where + ":" + std::to_string(a.line) + ": " + a.text +
                                 ": skipped, there is no window to take it from");
                    return Step::NEXT_NOW;
                }
                m_screenshotPath = a.name;
                return Step::WAITING;
            }
            return m_screenshotPath.empty() ? Step::NEXT_NOW : Step::WAITING;
        case ScriptAction::Kind::QUIT:
            // Going on at once moves m_pc past this action. With quit as the last line the script
            // has then ended, and RunEnded does not report the stop as a failure.
            m_engine.Quit();
            return Step::NEXT_NOW;
    }
    return Step::NEXT_NOW;
}

ScriptRunner::Step ScriptRunner::Fail(const ScriptAction& a, const std::string& why) {
    // Holds at least the colons and the line number, so Failed() is true from here on even if
    // `why` is empty.
    m_error = m_where + ":" + std::to_string(a.line) + ": " + a.text + ": " + why;
    m_failedLine = a.line;
    m_engine.Quit();
    return Step::FAILED;
}

void ScriptRunner::FindButtons(const std::string& name) {
    m_candidates.clear();
    // Every active selectable under an active canvas whose object has the
    // name or whose label shows it; top canvases first.
    const auto visit = [&](auto& self, SceneObject& o, int32_t sortOrder) -> void {
        // Nothing below an inactive object is active in the hierarchy, so the whole branch is
        // skipped.
        if (!o.ActiveInHierarchy()) return;
        if (const Selectable* s = o.GetComponent<Selectable>(); s != nullptr && s->IsActiveAndEnabled()) {
            if (o.Name() == name || HasLabel(o, name)) m_candidates.push_back(Candidate{&o, sortOrder});
        }
        for (Transform* child : o.GetTransform().Children()) {
            if (child->Owner()->GetComponent<Canvas>() != nullptr)
                continue;  // visited as a canvas of its own
            // A lambda cannot call itself by name, so it gets itself passed in as `self`.
            self(self, *child->Owner(), sortOrder);
        }
    };
    for (Canvas* canvas : Canvas::Active()) {
        if (!canvas->IsActiveAndEnabled()) continue;
        visit(visit, *canvas->Owner(), canvas->sortOrder);
    }
    // Stable, so buttons of one canvas stay in tree order, parents before children. Press takes
    // the first one that can be pressed, so this order decides between buttons of the same name.
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const Candidate& x, const Candidate& y) { return x.sortOrder > y.sortOrder; });
}

// The caller may use `centre` only when the result is empty, as the first two refusals return
// before it is set.
std::string ScriptRunner::WhyNotPressable(SceneObject& button, glm::vec2& centre) {
    const Selectable* s = button.GetComponent<Selectable>();
    if (s == nullptr || !s->IsInteractable()) return "'" + button.Name() + "' is not interactable";
    if (const PanelAnimator* p = UnsettledPanel(button, true)) {
        return "'" + button.Name() + "' is in the panel '" + p->Owner()->Name() + "', which is not open";
    }
    const ScreenRect rect = RectTransform::RectOf(button);
    centre = rect.Center();
    // Put as a negated test so that a NaN size is refused too, along with empty rectangles and
    // centres off the screen.
    if (!(rect.Width() > 0.0f && rect.Height() > 0.0f) || !Screen::Full().Contains(centre)) {
        return "'" + button.Name() + "' is not on the screen";
    }
    // Asks the UI what a pointer at this spot would meet. A hit on a child, such as the button's
    // own label, counts as the button; no hit, or one elsewhere, counts as covered.
    const SceneObject* hit = m_ui.Raycast(centre);
    if (!IsWithin(hit, button)) {
        return "'" + button.Name() + "' is covered" +
               (hit != nullptr ? " by '" + hit->Name() + "'" : std::string());
    }
    return {};
}

ScriptRunner::Step ScriptRunner::Press(const ScriptAction& a) {
    FindButtons(a.name);
    // The search is made anew on each pass. Finding no button fails at once; the grace time is
    // only for buttons that exist but cannot be pressed yet.
    if (m_candidates.empty()) return Fail(a, "no active button is named or labelled '" + a.name + "'");
    std::string why;
    bool pressed = false;
    for (const Candidate& c : m_candidates) {
        glm::vec2 centre{0.0f};
        std::string reason = WhyNotPressable(*c.object, centre);
        if (reason.empty()) {
            // Down and up at one point with one finger make a complete click.
            m_synthetic.Next().PointerDown(centre, SCRIPT_FINGER).PointerUp(centre, SCRIPT_FINGER);
            pressed = true;
            break;
        }
        // Keeps the first refusal, which belongs to the button on the topmost canvas, for the
        // message.
        if (why.empty()) why = std::move(reason);
    }
    // The found objects are this call's only (the storage stays for the next).
    m_candidates.clear();
    if (pressed) return Step::NEXT_FRAME;
    // A button that is playing in, or under a screen that is going away,
    // gets a moment to settle (real time: panels play while paused).
    if (m_realClock < PRESS_GRACE_SECONDS) return Step::WAITING;
    // Reached once the tries have lasted 2 real seconds: at half a second per frame, that is the
    // fifth pass.
    return Fail(a, why);
}

bool ScriptRunner::LabelShown(const std::string& text) const {
    for (const Canvas* canvas : Canvas::Active()) {
        if (canvas->IsActiveAndEnabled() && ShowsLabel(*canvas->Owner(), text)) return true;
    }
    return false;
}

ScriptRunner::Step ScriptRunner::Until(const ScriptAction& a) {
    // Tested before the limit, so a name that turns up in the last frame allowed still passes.
    if (m_engine.GetScene().Find(a.name) != nullptr || LabelShown(a.name)) return Step::NEXT_NOW;
    if (m_clock + CLOCK_EPSILON >= UNTIL_LIMIT_SECONDS) {
        return Fail(a, "no active object named '" + a.name + "' and no label showing it within " +
                           std::to_string(static_cast<int>(UNTIL_LIMIT_SECONDS)) + " game seconds");
    }
    return Step::WAITING;
}

ScriptRunner::Step ScriptRunner::Expect(const ScriptAction& a) {
    // Looks once and does not wait, so a label that takes time to appear needs an `until` before
    // this action.
    SceneObject* o = m_engine.GetScene().Find(a.name);
    if (o == nullptr) return Fail(a, "no active object is named '" + a.name + "'");
    const Text* label = o->GetComponentInChildren<Text>();
    if (label == nullptr) return Fail(a, "'" + a.name + "' has no active label");
    // The match is exact, including case and inner blanks.
    if (label->text != a.value) return Fail(a, "'" + a.name + "' shows '" + label->text + "'");
    return Step::NEXT_NOW;
}

void ScriptRunner::AfterFrame() {
    if (!m_screenshotPath.empty()) {
        std::string err;
        // The renderer was there when Run took the request, but SetRenderer may have cleared it
        // since.
        if (m_renderer == nullptr) {
            err = "the window closed before the frame was written";
        } else {
            // The frame was swapped to the screen: draw the same state again.
            m_renderer->Render();
            std::vector<uint8_t> pixels;
            glm::ivec2 size{0};
            if (!m_renderer->ReadPixels(pixels, size)) {
                err = "cannot read the frame back";
            } else {
                err = render::WritePng(m_screenshotPath, size.x, size.y, pixels, true);
            }
        }
        // Cleared after a failure as well, because an empty path is what marks the request as
        // done.
        m_screenshotPath.clear();
        // The screenshot action is still the current one, since Run kept it waiting, so the error
        // names its line. The Ended test keeps the index in range.
        if (!err.empty() && !Ended()) Fail(m_actions[m_pc], err);
    }
    // Without an isLevel function no scene counts as a level, and the player does not start.
    const bool inLevel = m_isLevel && m_isLevel(m_engine.GetScene().Name());
    // The wish outlives the player: after a level is left, the next one starts a new player from
    // the same seed.
    if (m_autoplayWanted && inLevel && m_autoplay == nullptr) {
        m_autoplay = StartAutoplay(m_engine, m_synthetic, m_seed);
    } else if (m_autoplay != nullptr && (!m_autoplayWanted || !inLevel)) {
        // Leaving the level (or off): the player's controls are let go.
        m_autoplay.reset();
    }
}

void ScriptRunner::RunEnded(const std::string& why) {
    // An earlier failure keeps its message, and a script that has ended has no current action to
    // index.
    if (Ended() || Failed()) return;
    Fail(m_actions[m_pc], why);
}

}  // namespace bt
