// --script: the parser, the runner on a small UI of its own, and the program
// on the title scene and a level.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ProgramRun.h"
#include "app/ScriptRunner.h"
#include "host/input/SyntheticInput.h"
#include "host/ui/Button.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/Text.h"
#include "host/ui/UiTestScene.h"

namespace bt {
namespace {

using Kind = ScriptAction::Kind;

// ---- parsing ------------------------------------------------------------------

TEST(ScriptParseTest, ReadsEveryActionSkippingCommentsAndBlankLines) {
    const std::string text =
        "# from the title\n"
        "\n"
        "press 开始游戏   \n"
        "  press \"Level 1\"  # quoted: the space belongs to the name\n"
        "wait 2.5\n"
        "wait 30 frames\n"
        "until 暂停\n"
        "expect Score 120 分\n"
        "expect \"Score Label\" \"\"\n"
        "autoplay on\n"
        "autoplay off\n"
        "screenshot /tmp/a b.png\n"
        "press \"say \\\"#1\\\"\"\n"
        "quit";  // no newline at the end
    std::vector<ScriptAction> a;
    // An empty return means success; a fault would come back as the message itself, so a failed
    // assertion prints the reason.
    ASSERT_EQ(ParseScript(text, "s.txt", a), "");
    // Fourteen lines less one comment and one blank give 12 actions. This has to be an ASSERT,
    // because the loop and the checks after it index the vector by position.
    ASSERT_EQ(a.size(), 12u);
    // Holds only the fields that can be compared in the same way for each kind; seconds, frames
    // and on are checked one by one after the loop.
    struct Want {
        Kind kind;
        int line;
        std::string name, value;
    };
    // An unquoted name in expect ends at the first space and the rest of the line is the text, so
    // "Score 120 分" gives Score and "120 分". A screenshot path keeps its inner space without
    // quotes. Inside quotes a # is plain text and \" stands for a quote, which gives say "#1".
    const std::vector<Want> want = {
        {Kind::PRESS, 3, "开始游戏", ""},     {Kind::PRESS, 4, "Level 1", ""},
        {Kind::WAIT_SECONDS, 5, "", ""},      {Kind::WAIT_FRAMES, 6, "", ""},
        {Kind::UNTIL, 7, "暂停", ""},         {Kind::EXPECT, 8, "Score", "120 分"},
        {Kind::EXPECT, 9, "Score Label", ""}, {Kind::AUTOPLAY, 10, "", ""},
        {Kind::AUTOPLAY, 11, "", ""},         {Kind::SCREENSHOT, 12, "/tmp/a b.png", ""},
        {Kind::PRESS, 13, "say \"#1\"", ""},  {Kind::QUIT, 14, "", ""},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].kind, want[i].kind);
        EXPECT_EQ(a[i].line, want[i].line);
        EXPECT_EQ(a[i].name, want[i].name);
        EXPECT_EQ(a[i].value, want[i].value);
    }
    // The text keeps the action as it was written, quotes included, but without the indent and the
    // trailing comment. Fault messages show an action in this form.
    EXPECT_EQ(a[1].text, "press \"Level 1\"");  // the comment is not part of the action
    EXPECT_DOUBLE_EQ(a[2].seconds, 2.5);
    EXPECT_EQ(a[3].frames, 30u);
    EXPECT_TRUE(a[7].on);
    EXPECT_FALSE(a[8].on);

    // The vector still holds the 12 actions of the first parse, so finding it empty shows that a
    // parse replaces the old contents instead of adding to them.
    ASSERT_EQ(ParseScript("", "empty.txt", a), "");
    EXPECT_TRUE(a.empty());
    // With CRLF line ends the first line holds only a carriage return and must still count as
    // blank.
    ASSERT_EQ(ParseScript("\r\n# only a comment\r\n", "crlf.txt", a), "");
    EXPECT_TRUE(a.empty());
    // The three bytes in front are the UTF-8 byte order mark. If it were not skipped it would
    // become part of the word wait and make the action unknown. The second action must read "quit"
    // with no carriage return left at its end.
    ASSERT_EQ(ParseScript("\xEF\xBB\xBFwait 1\r\nquit\r\n", "bom.txt", a), "");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].kind, Kind::WAIT_SECONDS);
    EXPECT_EQ(a[1].text, "quit");
}

// Each faulty line is put at the same place in an otherwise good script, and the whole message is
// compared, so a change of wording in the parser has to be repeated in this table.
TEST(ScriptParseTest, AFaultNamesTheFileTheLineTheActionAndWhy) {
    struct Case {
        const char* line;
        const char* why;
    };
    // A missing number, a negative one and 1e9, which is above 86400, all share one message. A
    // wrong word after the number is named instead, and 2.5 is fine for seconds but refused for
    // frames, which must be whole.
    const std::vector<Case> cases = {
        {"jump 3", "unknown action 'jump'; known: press, wait, until, expect, autoplay, screenshot, quit"},
        {"press", "press needs a NAME (an object's name or a label's text)"},
        {"until  # nothing", "until needs a NAME (an object's name or a label's text)"},
        {"press \"open", "the quote is not closed"},
        {"press \"a\" b", "unexpected 'b' after the quoted name"},
        {"wait", "expected 'wait N' with N game seconds from 0 to 86400, or 'wait N frames'"},
        {"wait -1", "expected 'wait N' with N game seconds from 0 to 86400, or 'wait N frames'"},
        {"wait 1e9", "expected 'wait N' with N game seconds from 0 to 86400, or 'wait N frames'"},
        {"wait 5 minutes", "expected 'wait N' or 'wait N frames', not 'minutes'"},
        {"wait 2.5 frames", "expected 'wait N frames' with N a whole number from 0 to 10000000"},
        {"wait 1 frames more", "expected 'wait N' or 'wait N frames'"},
        {"expect Score", "expected 'expect NAME TEXT' (\"\" for an empty text)"},
        {"autoplay maybe", "expected 'autoplay on' or 'autoplay off'"},
        {"autoplay", "expected 'autoplay on' or 'autoplay off'"},
        {"screenshot", "screenshot needs a PATH"},
        {"quit now", "quit takes nothing after it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<ScriptAction> a;
        // Two good lines and a comment before it: the fault is on line 4.
        const std::string text = "press Play\n# a comment\nwait 1\n" + std::string(c.line) + "\nquit\n";
        // Only the "until  # nothing" case has a #. For the others find gives npos, and substr
        // then keeps the whole line.
        const std::string body = std::string(c.line).substr(0, std::string(c.line).find('#'));
        // Cutting at the # leaves "until" with two spaces behind it; the message shows the action
        // without them, so the expected text has to lose them too.
        std::string trimmed = body;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        // The message is built as file, line, action and reason, with the file name exactly as it
        // was passed in, folder included.
        EXPECT_EQ(ParseScript(text, "dir/s.txt", a), "dir/s.txt:4: " + trimmed + ": " + c.why);
        // By then the press and the wait above the faulty line had been passed, so the output
        // could have held two actions.
        EXPECT_TRUE(a.empty());  // nothing half-read is kept
    }
}

// ---- the runner on a small UI -------------------------------------------------------

// The UI test scene with the synthetic source pumped as the game composes it,
// a canvas, and the runner stepped between frames as the program's loops do.
struct ScriptFixture {
    // Declared first because synthetic is built from its input; members are also destroyed in
    // reverse order, so the scene outlives those that use it.
    test::UiTestScene s;
    SyntheticInput synthetic{s.input};
    SceneObject* canvas = nullptr;
    // Null until Start succeeds. Frames and RunOut use it without a check, so Start has to come
    // first.
    std::unique_ptr<ScriptRunner> runner;
    // The answer the runner gets when it asks whether a scene is a level. It is read anew at each
    // question, so a test can enter or leave a level between frames.
    bool inLevel = false;
    // Runs on over all calls of Frames; RunOut takes the difference to count its own share.
    int frames = 0;

    // The pump and the name resolver both capture this, so the fixture has to stay where it was
    // built. The resolver turns a name into the centre of its UI element on the screen, which is
    // where a press by name lands.
    ScriptFixture() {
        s.inputSystem.SetPump([this] { synthetic.Pump(); });
        synthetic.SetNameResolver([this](std::string_view name) { return s.ui.ScreenCenterOf(name); });
        canvas = s.MakeCanvas("Canvas");
    }
    // The runner goes first, while the engine, the input and the UI it was given are still there.
    ~ScriptFixture() { runner.reset(); }

    // A button with a label child.
    Button* MakeButton(SceneObject* parent, const std::string& name, const std::string& label, glm::vec2 pos,
                       int* clicks) {
        // The Button sits on the image object and the Text on a child called Label, so finding a
        // button by its label means going from the text up to the button above it.
        SceneObject* obj = s.MakeImage(parent, name, pos, {200, 80});
        auto* b = obj->AddComponent<Button>();
        SceneObject* l = s.MakeElement(obj, "Label", {0, 0}, {200, 80});
        l->AddComponent<Text>()->text = label;
        // The listener keeps the bare pointer, so the counter must live for as long as frames are
        // run. With null no listener is added.
        if (clicks != nullptr) b->onClick.AddListener([clicks](const OpArg&) { ++*clicks; });
        return b;
    }
    // "" or the parse fault.
    std::string Start(const std::string& text) {
        // The same name goes to the parser and the runner, which is why errors from both begin
        // with t.txt and a line number.
        ScriptRunner::Setup setup;
        setup.where = "t.txt";
        // Parsed straight into the setup. On a fault the function returns before a runner is made,
        // so callers must check for "" before running frames.
        const std::string err = ParseScript(text, setup.where, setup.actions);
        if (!err.empty()) return err;
        // The scene name is ignored: the test alone decides through inLevel.
        setup.isLevel = [this](const std::string&) { return inLevel; };
        runner = std::make_unique<ScriptRunner>(*s.e, synthetic, s.ui, std::move(setup));
        return {};
    }
    // AfterFrame follows each whole frame, so input that the runner queues in one step is first
    // pumped in the next frame.
    void Frames(int n) {
        for (int i = 0; i < n; ++i, ++frames) {
            s.Frame();
            runner->AfterFrame();
        }
    }
    // Frames until the script has ended or failed, at most `limit`.
    int RunOut(int limit) {
        // The result counts only the frames of this call. A result equal to the limit can mean
        // that the script is still running, so tests check Ended or Failed as well.
        const int from = frames;
        while (!runner->Ended() && !runner->Failed() && frames - from < limit) Frames(1);
        return frames - from;
    }
};

TEST(ScriptRunnerTest, PressFindsAButtonByObjectNameOrLabelAndTheNextActionSeesTheClick) {
    // The second button is pressed twice, once by object name and once by label. The label holds a
    // space and has to be quoted, or it would be refused or cut short.
    ScriptFixture f;
    int play = 0, options = 0;
    f.MakeButton(f.canvas, "PlayButton", "开始游戏", {100, 100}, &play);
    f.MakeButton(f.canvas, "OptionsButton", "设置 选项", {400, 100}, &options);
    ASSERT_EQ(f.Start("press 开始游戏\npress OptionsButton\npress \"设置 选项\"\nquit\n"), "");
    f.RunOut(20);
    EXPECT_FALSE(f.runner->Failed()) << f.runner->Error();
    EXPECT_TRUE(f.runner->Ended());
    // One press reached the first button and two the second, so no tap was lost or doubled
    // although the presses follow each other directly.
    EXPECT_EQ(play, 1);
    EXPECT_EQ(options, 2);
    EXPECT_TRUE(f.s.e->QuitRequested());
    // An entry here would be a name for which the input source found no place on the screen.
    EXPECT_TRUE(f.synthetic.Unresolved().empty());
}

// All five obstacles are set up for each case, and the script picks the one it runs into. A button
// that cannot be found fails almost at once, while one that is found but blocked gets a grace
// period, since the obstacle may go away.
TEST(ScriptRunnerTest, PressFailsWithTheLineAndWhyWhenNoButtonCanTakeIt) {
    struct Case {
        const char* name;
        const char* script;
        std::string error;
        int maxFrames;  // "none" fails at once, the others after the grace
    };
    // At 60 frames a second 130 frames are a little over two seconds, which bounds the grace. In
    // the first case the one-frame wait ends on the second frame, so a limit of 3 leaves no room
    // for any grace. The error names the object even if the script gave the label: pressing 灰色
    // reports 'Grey'.
    const std::vector<Case> cases = {
        {"none", "wait 1 frames\npress Nobody\n",
         "t.txt:2: press Nobody: no active button is named or labelled 'Nobody'", 3},
        {"inactive", "press Hidden\n",
         "t.txt:1: press Hidden: no active button is named or labelled 'Hidden'", 2},
        {"not interactable", "press 灰色\n", "t.txt:1: press 灰色: 'Grey' is not interactable", 130},
        {"covered", "press Under\n", "t.txt:1: press Under: 'Under' is covered by 'Cover'", 130},
        {"closed panel", "press Inside\n",
         "t.txt:1: press Inside: 'Inside' is in the panel 'Panel', which is not open", 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptFixture f;
        int clicks = 0;
        // An inactive button is treated as if it did not exist, so it gives the same message as an
        // unknown name, unlike the Grey button below, which is found and then refused.
        f.MakeButton(f.canvas, "Hidden", "隐藏", {100, 100}, &clicks)->Owner()->SetActive(false);
        f.MakeButton(f.canvas, "Grey", "灰色", {400, 100}, &clicks)->interactable = false;
        f.MakeButton(f.canvas, "Under", "下面", {700, 100}, &clicks);
        // Cover starts 50 before Under on both axes and is 300 by 200 against 200 by 80, so it
        // takes in the whole button, and its own canvas lies over the first.
        SceneObject* top = f.s.MakeCanvas("Top", 5);
        f.s.MakeImage(top, "Cover", {650, 50}, {300, 200});
        SceneObject* panel = f.s.MakeImage(f.canvas, "Panel", {0, 300}, {600, 300});
        panel->AddComponent<PanelAnimator>();  // closed until opened
        // All four buttons share one counter, so the zero at the end also rules out a tap that hit
        // the wrong button.
        f.MakeButton(panel, "Inside", "里面", {50, 50}, &clicks);
        ASSERT_EQ(f.Start(c.script), "");
        // The limit is far above 130, so a grace that lasts too long shows up in the frame check
        // below.
        const int ran = f.RunOut(400);
        EXPECT_TRUE(f.runner->Failed());
        EXPECT_EQ(f.runner->Error(), c.error);
        // The expected line is read from the expected message: 2 if it starts with t.txt:2,
        // otherwise 1. A case that fails on a later line would need more than this.
        EXPECT_EQ(f.runner->FailedLine(), c.error.find("t.txt:2") == 0 ? 2 : 1);
        EXPECT_LE(ran, c.maxFrames);
        EXPECT_TRUE(f.s.e->QuitRequested());  // the run stops on it
        EXPECT_EQ(clicks, 0);
    }
}

// The press starts on a closed panel, is held back while it is closed and while it slides in, and
// goes out only when it has come to rest.
TEST(ScriptRunnerTest, APressWaitsForItsPanelToFinishPlayingIn) {
    ScriptFixture f;
    int clicks = 0;
    SceneObject* panel = f.s.MakeImage(f.canvas, "Panel", {0, 300}, {600, 300});
    auto* anim = panel->AddComponent<PanelAnimator>();
    // Half a second is about 30 frames, well within the grace, so the press must not give up in
    // the meantime.
    anim->duration = 0.5f;
    f.MakeButton(panel, "Resume", "继续游戏", {50, 50}, &clicks);
    ASSERT_EQ(f.Start("press 继续游戏\n"), "");
    // In these two frames the press is already under way and meets a closed panel, which must not
    // fail it yet.
    f.Frames(2);
    anim->Open();
    f.RunOut(200);
    EXPECT_FALSE(f.runner->Failed()) << f.runner->Error();
    EXPECT_TRUE(f.runner->Ended());
    EXPECT_EQ(clicks, 0);  // the tap lands in the next frame
    // The script counts as ended once its tap is queued. The click needs one more frame, in which
    // the tap is pumped.
    f.Frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(anim->IsPlaying());
}

TEST(ScriptRunnerTest, WaitsCountFramesGameSecondsAndRealSecondsWhilePaused) {
    struct Case {
        const char* script;
        float timeScale;
        int frames;  // until the script has ended
    };
    // A wait starts in the step after the first frame, so N frames take N + 1. At scale 0.5 each
    // frame adds 1/120 of a game second, which makes 120 frames and the starting one, 121. Two
    // waits of one frame take 3 frames and not 4, because the second starts in the step that ends
    // the first; two zero waits both end in the first step.
    const std::vector<Case> cases = {
        {"wait 10 frames\n", 1.0f, 11},
        {"wait 0\nwait 0 frames\n", 1.0f, 1},
        {"wait 1\n", 1.0f, 61},
        {"wait 1\n", 0.5f, 121},                      // slow motion: game seconds
        {"wait 1\n", GameTime::PAUSED_SCALE, 61},     // paused: real seconds
        {"wait 1 frames\nwait 1 frames\n", 1.0f, 3},  // each wait starts where the last ended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " at " + std::to_string(c.timeScale));
        ScriptFixture f;
        // Set before the first frame, so that the whole wait runs at this scale.
        f.s.e->Time().SetTimeScale(c.timeScale);
        ASSERT_EQ(f.Start(c.script), "");
        // The exact count is compared, so one extra step between actions would already fail here.
        EXPECT_EQ(f.RunOut(1000), c.frames);
        EXPECT_TRUE(f.runner->Ended());
        EXPECT_FALSE(f.runner->Failed());
        EXPECT_FALSE(f.s.e->QuitRequested());  // no quit: the run goes on
    }
}

TEST(ScriptRunnerTest, UntilWaitsForAnObjectOrAShownLabelAndGivesUpAfter600GameSeconds) {
    ScriptFixture f;
    SceneObject* later = f.s.MakeImage(f.canvas, "WinScreen", {0, 0}, {10, 10});
    // The object exists from the start but is inactive, so the first until has to wait for its
    // activation, not for its creation.
    later->SetActive(false);
    SceneObject* panel = f.s.MakeImage(f.canvas, "Panel", {0, 300}, {600, 300});
    auto* anim = panel->AddComponent<PanelAnimator>();
    SceneObject* title = f.s.MakeElement(panel, "Title", {0, 0}, {100, 40});
    title->AddComponent<Text>()->text = "暂停";
    ASSERT_EQ(f.Start("until WinScreen\nuntil 暂停\nexpect Title 暂停\nuntil Never\n"), "");
    // Half a second of waiting for the inactive object. An until that finds nothing keeps waiting,
    // where a press would fail at once.
    f.Frames(30);
    EXPECT_FALSE(f.runner->Failed());
    later->SetActive(true);
    // The label is active but its panel is fully out: not shown yet.
    f.Frames(30);
    EXPECT_FALSE(f.runner->Failed());
    anim->Open();
    f.Frames(2);
    // Now on "until Never"; game time runs fast to reach the limit.
    f.s.e->Time().SetTimeScale(10.0f);
    // The limit lies well above the 3600 frames expected, so if until never gave up, the test
    // would fail at the next check instead of hanging.
    const int ran = f.RunOut(10000);
    ASSERT_TRUE(f.runner->Failed());
    EXPECT_EQ(f.runner->Error(),
              "t.txt:4: until Never: no active object named 'Never' and no label showing it within 600 game "
              "seconds");
    EXPECT_EQ(f.runner->FailedLine(), 4);
    EXPECT_NEAR(ran, 3600, 30);  // 600 s at 1/6 s a frame
}

// The whole text has to match: 12 is refused although the label starts with it. The label may be
// on the named object itself, as with Score, or on a child, as with ResumeButton.
TEST(ScriptRunnerTest, ExpectComparesTheLabelOfTheNamedObject) {
    struct Case {
        const char* script;
        std::string error;  // "" when it holds
    };
    const std::vector<Case> cases = {
        {"expect Score 120 分\n", ""},
        {"expect ResumeButton 继续游戏\n", ""},  // a button's label is below it
        {"expect Score 12\n", "t.txt:1: expect Score 12: 'Score' shows '120 分'"},
        {"expect Nobody x\n", "t.txt:1: expect Nobody x: no active object is named 'Nobody'"},
        {"expect Bare x\n", "t.txt:1: expect Bare x: 'Bare' has no active label"},
        {"expect Off x\n", "t.txt:1: expect Off x: no active object is named 'Off'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptFixture f;
        f.s.MakeElement(f.canvas, "Score", {0, 0}, {100, 40})->AddComponent<Text>()->text = "120 分";
        f.MakeButton(f.canvas, "ResumeButton", "继续游戏", {300, 300}, nullptr);
        // Active but without any text, which gives a different message from a name that is not
        // found.
        f.s.MakeImage(f.canvas, "Bare", {600, 0}, {10, 10});
        SceneObject* off = f.s.MakeElement(f.canvas, "Off", {0, 600}, {100, 40});
        // This text equals what the script expects, so only the inactive object can make that case
        // fail.
        off->AddComponent<Text>()->text = "x";
        off->SetActive(false);
        ASSERT_EQ(f.Start(c.script), "");
        f.RunOut(5);
        // Error is empty when nothing has failed, so one comparison serves the cases that hold as
        // well as those that fail.
        EXPECT_EQ(f.runner->Error(), c.error);
        EXPECT_TRUE(f.runner->Ended() || f.runner->Failed());
    }
}

// The action sets a wish that lasts: the player runs whenever the wish is on and the scene is a
// level, so it stops and starts again as levels are left and entered without another line in the
// script.
TEST(ScriptRunnerTest, AutoplayStartsInALevelOnlyAndStopsWhenOffOrTheLevelIsLeft) {
    ScriptFixture f;
    ASSERT_EQ(f.Start("autoplay on\nwait 10 frames\nautoplay off\n"), "");
    // The wait begins in the first step and ends on the eleventh frame. The six frames run by hand
    // up to the last check in a level all fall inside it, so the wish stays on throughout.
    f.Frames(3);
    EXPECT_FALSE(f.runner->AutoplayRunning());  // not a level: it waits for one
    f.inLevel = true;
    f.Frames(1);
    EXPECT_TRUE(f.runner->AutoplayRunning());
    f.inLevel = false;  // back to the menu
    f.Frames(1);
    EXPECT_FALSE(f.runner->AutoplayRunning());
    f.inLevel = true;  // the next level
    f.Frames(1);
    EXPECT_TRUE(f.runner->AutoplayRunning());
    // The scene is still a level when the script ends, so here it is the autoplay off line that
    // stops the player.
    f.RunOut(20);
    EXPECT_TRUE(f.runner->Ended());
    EXPECT_FALSE(f.runner->AutoplayRunning());
}

TEST(ScriptRunnerTest, AHeadlessScreenshotIsSkippedAndARunEndingEarlyFailsTheActionUnderWay) {
    {
        ScriptFixture f;
        ASSERT_EQ(f.Start("screenshot /nonexistent/x.png\nwait 5\nquit\n"), "");
        f.Frames(10);
        EXPECT_FALSE(f.runner->Failed());
        // The caller gives the reason, and the runner puts the file, line and text of the current
        // action in front of it.
        f.runner->RunEnded("the frame limit (--frames 10) came before the script's end");
        EXPECT_EQ(f.runner->Error(),
                  "t.txt:2: wait 5: the frame limit (--frames 10) came before the script's end");
        EXPECT_EQ(f.runner->FailedLine(), 2);
        EXPECT_FALSE(std::filesystem::exists("/nonexistent/x.png"));
    }
    // A script that ran through is not failed by the run's end.
    ScriptFixture g;
    // There is no quit line: the script has simply run out of actions, and that alone makes it
    // complete.
    ASSERT_EQ(g.Start("wait 1 frames\n"), "");
    g.RunOut(5);
    g.runner->RunEnded("the game quit before the script's end");
    EXPECT_FALSE(g.runner->Failed());
    EXPECT_EQ(g.runner->FailedLine(), std::nullopt);
}

// ---- the program ------------------------------------------------------------------

std::filesystem::path WriteScript(const std::string& name, const std::string& text) {
    // Created at the first call and kept until the test process ends, so the returned paths stay
    // usable. Writing the same name again replaces the earlier script.
    static test::TempDir dir;
    const std::filesystem::path p = dir.Path() / name;
    // Binary mode keeps the line ends as given; the temporary stream is closed at the end of the
    // statement, before the program reads the file.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

nlohmann::json LastJsonLine(const std::string& out) {
    // The summary is the last line that is not empty, whatever was printed above it. For "x\n{}\n"
    // the end is found at the closing brace and the start just after the first newline.
    const size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos) return nullptr;
    const size_t start = out.rfind('\n', end);
    // With exceptions off, text that is not JSON gives a discarded value. It is not an object, so
    // the caller's assertion fails and prints the output.
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end + 1), nullptr,
                                 false);
}

TEST(ScriptProgramTest, PausesAndResumesALevelThroughItsButtons) {
    const auto script = WriteScript("pause.txt",
                                    "# the level's own pause button and pause screen\n"
                                    "until PauseButton\n"
                                    "wait 1\n"
                                    "press PauseButton\n"
                                    "until 暂停\n"
                                    "expect Title 暂停\n"
                                    "until 继续游戏\n"
                                    "wait 1   # paused: a real second\n"
                                    "press 继续游戏\n"
                                    "wait 1\n"
                                    "quit\n");
    // The fixed seed makes the run repeatable, and 2000 frames only stop a script that hangs.
    const auto r = test::RunProgram({"--headless", "--scene", "Downtown 1", "--seed", "1", "--frames", "2000",
                                     "--summary", "--script", script.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = LastJsonLine(r.out);
    ASSERT_TRUE(j.is_object()) << r.out;
    // The key must be there and hold null, which says that the script ran without a failing
    // action.
    EXPECT_TRUE(j.contains("scriptLine"));
    EXPECT_TRUE(j["scriptLine"].is_null());
    EXPECT_EQ(j["scene"], "Downtown 1");
    // It quit on its last line: about three waits of a second each, far
    // short of the frame limit; the paused second added no game time.
    EXPECT_LT(j["frames"].get<int>(), 400);
    // The three waits alone take 3 times 60 frames; the presses and untils come on top.
    EXPECT_GT(j["frames"].get<int>(), 180);
    // Frames divided by 60 is the real time of the run. With 200 frames that is 3.33 s, so game
    // time has to stay below 2.43 s; 0.9 instead of a full second leaves some room for rounding
    // and partial frames.
    EXPECT_LT(j["gameSeconds"].get<double>(), j["frames"].get<int>() / 60.0 - 0.9);
}

TEST(ScriptProgramTest, AFailingActionExitsOneNamingItsLineAndTheSummarySaysWhich) {
    struct Case {
        const char* scene;
        std::string script;
        std::string frames;
        std::string error;  // the stderr line after "blocktide: "
        int line;
    };
    const std::vector<Case> cases = {
        {"Downtown 1", "until PauseButton\npress PauseButton\nuntil 暂停\n\nexpect Title 继续\nquit\n",
         "2000", "expect Title 继续: 'Title' shows '暂停'", 5},
        {"Downtown 1", "# the pause screen is not open\npress 退出\n", "2000",
         "press 退出: no active button is named or labelled '退出'", 2},
        {"Start", "wait 1\nwait 100\nquit\n", "90",
         "wait 100: the frame limit (--frames 90) came before the script's end", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto script = WriteScript("fail.txt", c.script);
        const auto r = test::RunProgram({"--headless", "--scene", c.scene, "--frames", c.frames, "--summary",
                                         "--script", script.string()});
        // A failing action changes the exit code, but the summary is still printed and is read
        // below.
        EXPECT_EQ(r.code, 1) << r.err;
        // The newline is part of the search, so the message must end there, with nothing added
        // after the reason.
        EXPECT_NE(r.err.find("blocktide: " + script.string() + ":" + std::to_string(c.line) + ": " + c.error +
                             "\n"),
                  std::string::npos)
            << r.err;
        const nlohmann::json j = LastJsonLine(r.out);
        ASSERT_TRUE(j.is_object()) << r.out;
        EXPECT_EQ(j["scriptLine"], c.line);
    }
}

// The shipped script on a fresh data folder: from the title through the
// first level, played by the built-in player, and back to the menu.
TEST(ScriptProgramTest, TheShippedFirstLevelScriptPlaysLevelOneFromTheTitleAndBack) {
    // Taken from the source tree, so this test also notices when that script no longer fits the
    // game's names and labels.
    const std::string script = std::string(BT_SOURCE_DIR) + "/data/scripts/first-level.txt";
    // At 60 frames a second the limit is 1000 seconds of play, enough for a whole level.
    const auto r = test::RunProgram({"--headless", "--script", script, "--frames", "60000", "--summary"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = LastJsonLine(r.out);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_TRUE(j["scriptLine"].is_null());
    EXPECT_EQ(j["scene"], "Start");
    EXPECT_LT(j["frames"].get<int>(), 60000);  // it quit on its last line

    const std::filesystem::path save = r.folder / "d" / "playerInfo.dat";
    // The save is read back by a second run of the program, so the test needs no knowledge of the
    // file's format.
    const auto dump = test::RunProgram({"save", "dump", save.string()});
    ASSERT_EQ(dump.code, 0) << dump.err;
    const nlohmann::json progress = nlohmann::json::parse(dump.out, nullptr, false);
    ASSERT_TRUE(progress.is_object()) << dump.out;
    EXPECT_GT(progress["Coins"].get<int>(), 500);  // a new player's coins, and what the level paid
    const std::string analytics = test::ReadWholeFile(r.folder / "d" / "analytics.jsonl");
    // The built-in player may win or lose, and both are accepted; only a win makes a stored score
    // necessary.
    if (analytics.find("\"LevelCompleted\"") != std::string::npos) {
        // Won: the best score is kept, which makes level 2 playable.
        EXPECT_GT(progress["worldStatesList"][0]["scores"][0].get<int>(), 0) << dump.out;
    }
}

TEST(ScriptProgramTest, ABadScriptOrOptionStopsBeforeTheRun) {
    const auto bad = WriteScript("bad.txt", "wait 1\nwait forever\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    // A fault in the script exits with 1, a wrong mix of options with 2. The last case passes the
    // faulty script too and still gets the message about the options, so that check comes before
    // the script's fault is reported. For the missing file only the start of the message is fixed.
    const std::vector<Case> cases = {
        {{"--script", bad.string()},
         1,
         "blocktide: " + bad.string() +
             ":2: wait forever: expected 'wait N' with N game seconds from 0 to 86400, "
             "or 'wait N frames'\n"},
        {{"--script", "/nonexistent/script.txt"}, 1, "blocktide: /nonexistent/script.txt: "},
        {{"--script", bad.string(), "--autoplay"},
         2,
         "blocktide: --script and --autoplay exclude each other (the script says 'autoplay on' instead)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "10", "--summary"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = test::RunProgram(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        // Compared from the very start of stderr, so nothing may be printed ahead of the message.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(r.out, "");  // no run, no summary
    }
}

}  // namespace
}  // namespace bt
