// The blocktide program's command line: runs, summaries, bad input.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "app/ProgramRun.h"
#include "host/TestEngine.h"

namespace {

// Runs the built program through a shell and checks its exit codes, messages and summaries.
// Standard error is joined to standard output, so log lines, messages and summary arrive as one
// text: FirstLine and Lines serve the message checks, and LastLine reads the summary at the end.
// RunProgram shares one save and config folder among its calls, while RunIn uses the folder its
// caller passes, for tests that prepare or inspect files. Checks for equal play compare whole
// summaries or outputs of two runs.
struct Result {
    int code;
    std::string out;
};

// The arguments go into a shell line as they are, so the caller quotes what contains spaces, such
// as the scene name. The folder is static: a later call finds the saves and preferences of earlier
// ones, and a test that needs a fresh state has to use RunIn.
Result RunProgram(const std::string& args) {
    static bt::test::TempDir dir;
    const std::string cmd = std::string(BT_PROGRAM) + " --data-dir " + dir.Path().string() + "/d --config-dir " +
                            dir.Path().string() + "/c " + args + " 2>&1";
    const bt::test::ShellOutcome o = bt::test::RunShell(cmd);
    return Result{o.code, o.out};
}

// Runs the program in a shell with `setup` before it (variables, a folder
// change) and its own save and config folders; stdout and stderr together.
Result RunIn(const bt::test::TempDir& dir, const std::string& setup, const std::string& args) {
    // `setup` stands in front of the program in the same command, so "env -u DISPLAY" or xvfb-run
    // starts it; an empty one only leaves a space. A "< file" at the end of `args` still applies
    // to the program.
    const std::string cmd = setup + " " + std::string(BT_PROGRAM) + " --data-dir " + dir.Path().string() +
                            "/d --config-dir " + dir.Path().string() + "/c " + args + " 2>&1";
    const bt::test::ShellOutcome o = bt::test::RunShell(cmd);
    return Result{o.code, o.out};
}

// A newline at the end of the text adds no empty line, so a message and its hint count as exactly
// two.
std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Without a newline, find gives npos and the whole text is returned.
std::string FirstLine(const std::string& out) {
    return out.substr(0, out.find('\n'));
}

// Makes the parent folders first, because the config folder does not exist before a first run.
// Binary mode keeps the bytes as given, which the tests on line and column numbers count on. The
// file is closed on return.
void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The summary is the last line; log lines go before it.
nlohmann::json LastLine(const std::string& out) {
    // Skips the newlines at the end, then looks back for the one before the last line. For
    // "log\n{}\n" the end is 5 and the newline before it is at 3, so two characters from 4 on are
    // parsed: "{}". Without an earlier newline the line starts at 0. Text that is not JSON throws.
    const size_t end = out.find_last_not_of('\n');
    const size_t start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1));
}

TEST(ProgramTest, HeadlessRunPrintsTheSameSummaryTwice) {
    const Result a = RunProgram("--headless --frames 120 --seed 3 --summary");
    const Result b = RunProgram("--headless --frames 120 --seed 3 --summary");
    ASSERT_EQ(a.code, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
    const auto j = LastLine(a.out);
    EXPECT_EQ(j["scene"], "Start");
    EXPECT_EQ(j["seed"], 3);
    EXPECT_EQ(j["frames"], 120);
    // 120 frames of 1/60 second; the tolerance allows for rounding while the steps are added up.
    EXPECT_NEAR(j["gameSeconds"].get<double>(), 2.0, 1e-4);
    // Timings differ from run to run, so they must stay out unless asked for, or the comparison of
    // the two outputs could not hold.
    EXPECT_FALSE(j.contains("profile"));
}

TEST(ProgramTest, ALevelWithThePlayerStandingStillIsLostTheSameWayTwice) {
    // 2400 frames are 40 seconds, enough for a player who stands still to be killed. The inner
    // quotes are for the shell.
    const std::string args = "--headless --scene \"Downtown 1\" --seed 1 --frames 2400 --summary";
    const Result a = RunProgram(args);
    const Result b = RunProgram(args);
    ASSERT_EQ(a.code, 0) << a.out;
    const auto ja = LastLine(a.out);
    EXPECT_EQ(ja, LastLine(b.out));
    EXPECT_EQ(ja["outcome"], "lost");
    EXPECT_EQ(ja["playerDead"], true);
    EXPECT_GE(ja["enemiesSpawned"].get<int>(), 1);
    EXPECT_EQ(ja["scene"], "Downtown 1");
    // The level ends on the lose screen; the analytics file got the start and the end.
    EXPECT_EQ(ja["screen"], "lose");
    EXPECT_EQ(ja["continues"], 0);
    EXPECT_EQ(ja["analyticsEvents"], 2);
}

TEST(ProgramTest, AnInputFileDrivesTheScreensAndItsFaultsAreNamed) {
    bt::test::TempDir dir;
    // Esc pauses the level, the pause screen's quit leaves for the menu.
    WriteText(dir.Path() / "quit.json",
              R"([{"frame": 120, "key": "Escape"}, {"frame": 200, "press": "QuitButton"}])");
    // The pause comes at frame 120 and the button at 200, which leaves another 200 frames to
    // change to the menu. The summary names the scene at the end of the run, so "Start" shows that
    // both steps worked.
    const Result r = RunIn(dir, "", "--headless --scene \"Downtown 1\" --frames 400 --summary --input " +
                                        (dir.Path() / "quit.json").string());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(LastLine(r.out)["scene"], "Start");

    // Steps are counted from 1. The third case has a good first step, so its message has to point
    // to step 2.
    const struct {
        const char* text;
        const char* message;
    } faults[] = {
        {R"({"frame": 1})", "expected a JSON array of steps"},
        {R"([{"frame": 1, "press": "A", "key": "Escape"}])", "step 1: needs exactly one of \"press\" and \"key\""},
        {R"([{"frame": 1, "press": "A"}, {"frame": -2, "press": "B"}])", "step 2: \"frame\" must be a whole number"},
        {R"([{"frame": 1, "key": "F13"}])", "step 1: \"key\" must be one of Escape, Return, Space"},
        {R"([{"frame": 1, "tap": "A"}])", "step 1: unknown key 'tap'"},
    };
    for (const auto& f : faults) {
        WriteText(dir.Path() / "bad.json", f.text);
        const Result b = RunIn(dir, "", "--headless --frames 5 --input " + (dir.Path() / "bad.json").string());
        // A fault inside the file gives exit code 1; code 2 is for faults of the command line
        // itself. The message is searched for anywhere in the output, as other text may stand
        // around it.
        EXPECT_EQ(b.code, 1) << f.text << "\n" << b.out;
        EXPECT_NE(b.out.find(f.message), std::string::npos) << f.text << "\n" << b.out;
    }
}

TEST(ProgramTest, ProfileAddsPhaseTimings) {
    const Result r = RunProgram("--headless --frames 10 --summary --profile");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto j = LastLine(r.out);
    ASSERT_TRUE(j.contains("profile"));
    EXPECT_TRUE(j["profile"]["meanMsPerPhase"].contains("physics"));
}

// Each message of the command line: its exit code and its first line. A
// usage fault is that one line and the hint to --help, never the whole usage.
TEST(ProgramTest, EachMessageHasItsExitCodeAndFirstLine) {
    const std::string hint = "Run with --help for more information.";
    // Both prefixes end in an open quote, and each case adds the value as typed and the closing
    // quote.
    const std::string frames = "blocktide: --frames: expected a whole number from 1 to 10000000, got '";
    const std::string seed =
        "blocktide: --seed: expected a whole number from 0 to 18446744073709551615, got '";
    // `first` is the whole first line. `usageHint` is false where something other than the hint
    // may follow, such as the list of known scenes, or where the call succeeds. Many values lie
    // just outside their range: 0 and 10000001 for --frames, and for --seed 18446744073709551616,
    // one more than 64 bits can hold, which must be refused and not wrapped to 0.
    const struct {
        const char* args;
        int code;
        std::string first;
        bool usageHint;
    } cases[] = {
        {"--bogus", 2, "blocktide: unknown option '--bogus'", true},
        {"foo", 2, "blocktide: unknown command 'foo'; known: save, arena, bench, balance, report-server", true},
        {"--frames", 2, "blocktide: --frames: 1 required N missing", true},
        {"--frames abc", 2, frames + "abc'", true},
        {"--frames 0", 2, frames + "0'", true},
        {"--frames -3", 2, frames + "-3'", true},
        {"--frames 1.5", 2, frames + "1.5'", true},
        {"--frames 10000001", 2, frames + "10000001'", true},
        {"--frames 99999999999999999999999", 2, frames + "99999999999999999999999'", true},
        {"--headless --frames 1 --seed -1", 2, seed + "-1'", true},
        {"--headless --frames 1 --seed 18446744073709551616", 2, seed + "18446744073709551616'", true},
        {"--headless", 2, "blocktide: --headless needs --frames N", true},
        {"--headless --frames 5 --profile", 2,
         "blocktide: --profile needs --summary (the timings are part of the summary)", true},
        {"--headless --frames 5 --scene Nowhere", 2,
         "blocktide: unknown scene 'Nowhere'; known scenes:", false},
        {"--window 10x10", 2,
         "blocktide: --window: expected WIDTHxHEIGHT, each from 64 to 16384, got '10x10'", true},
        {"--data-root /nonexistent --headless --frames 1", 2,
         "blocktide: --data-root: '/nonexistent' is not a data folder (it has no scenes/)", false},
        {"bench foo", 2, "blocktide: unknown bench command 'foo'; known: enemies", true},
        {"bench", 2, "blocktide: bench needs a command: enemies", true},
        {"bench enemies --frames 0", 2,
         "blocktide: --frames: expected a whole number from 1 to 100000, got '0'", true},
        {"bench enemies --counts 10,8001", 2,
         "blocktide: --counts: expected whole numbers from 1 to 8000 separated by commas, got '10,8001'",
         true},
        {"save foo", 2, "blocktide: unknown save command 'foo'; known: dump, write", true},
        {"save", 2, "blocktide: save needs a command: dump, write", true},
        {"arena --radius 51", 2, "blocktide: --radius: expected a whole number from 0 to 50, got '51'", true},
        {"arena --wall-piece 0", 2,
         "blocktide: --wall-piece: expected a whole number from 1 to 1000, got '0'", true},
        {"arena --crossing 1000.5", 2,
         "blocktide: --crossing: expected a number greater than 0 and at most 1000, got '1000.5'", true},
        {"arena --crossing -4", 2,
         "blocktide: --crossing: expected a number greater than 0 and at most 1000, got '-4'", true},
        {"arena --seed x", 2,
         "blocktide: --seed: expected a whole number from 0 to 18446744073709551615, got 'x'", true},
        {"--headless --frames 5 --fixed-step", 2,
         "blocktide: --fixed-step is for windowed runs (headless frames are fixed already)", true},
        {"--version", 0, "blocktide 0.1.0", false},
    };
    for (const auto& c : cases) {
        const Result r = RunProgram(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
        const std::vector<std::string> lines = Lines(r.out);
        // Stops before lines[0] is read from an empty list.
        ASSERT_FALSE(lines.empty()) << c.args;
        EXPECT_EQ(lines[0], c.first) << c.args;
        if (c.usageHint) {
            // Exactly two lines: a longer output would mean that the usage text or a log line was
            // printed as well.
            EXPECT_EQ(lines.size(), 2u) << c.args << "\n" << r.out;
            EXPECT_EQ(lines.back(), hint) << c.args;
        }
    }
    const Result unknown = RunProgram("--headless --frames 5 --scene Nowhere");
    EXPECT_NE(unknown.out.find("  Start"), std::string::npos) << "lists the known scenes";
}

TEST(ProgramTest, NumbersAtTheEdgesOfTheirRangesAreAccepted) {
    // The largest 64-bit seed has to pass unchanged from the command line into the summary. A
    // detour through a double would round it to 2^64, and a signed type would turn it negative.
    const Result r = RunProgram("--headless --frames 1 --seed 18446744073709551615 --summary");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(LastLine(r.out)["seed"].get<uint64_t>(), UINT64_MAX) << "no wrap-around";
}

TEST(ProgramTest, SaveWriteRefusesWhatTheGameWouldNotReadBack) {
    bt::test::TempDir dir;
    // The game's own first save, as JSON.
    ASSERT_EQ(RunIn(dir, "", "--headless --frames 1").code, 0);
    const std::string save = (dir.Path() / "d" / "playerInfo.dat").string();
    const Result dumped = RunIn(dir, "", "save dump " + save);
    ASSERT_EQ(dumped.code, 0) << dumped.out;
    // The ordered type keeps the keys in the order of the dump, so the text written back differs
    // from the program's own only where a case changes it.
    const nlohmann::ordered_json good = nlohmann::ordered_json::parse(dumped.out);
    const std::string out = (dir.Path() / "written.dat").string();

    auto negativeCoins = good;
    negativeCoins["Coins"] = -5;
    auto negativeScore = good;
    // Makes sure there is a first world before its score is changed; on an empty list the next
    // line would build a new entry instead of spoiling a real one.
    ASSERT_FALSE(negativeScore["worldStatesList"].empty());
    negativeScore["worldStatesList"][0]["scores"][3] = -1;
    auto hugeName = good;
    hugeName["weapons"].push_back(std::string(1100000, 'x'));  // past the reader's string limit
    const struct {
        const char* what;
        std::string json;
        std::string first;
    } cases[] = {
        {"syntax", "{\n  \"Coins\": ,\n}\n", "blocktide: standard input: line 2, column 12: "},
        {"coins", negativeCoins.dump(), "blocktide: Coins: -5 is negative; not written"},
        {"score", negativeScore.dump(),
         "blocktide: worldStatesList[0].scores[3]: -1 is negative; not written"},
        {"limits", hugeName.dump(), "blocktide: the game would not read this save file back ("},
    };
    for (const auto& c : cases) {
        WriteText(dir.Path() / "in.json", c.json);
        // The JSON reaches the program through the shell's redirection, which is why a syntax
        // fault is reported for "standard input" and not for a file name.
        const Result r = RunIn(dir, "", "save write " + out + " < " + (dir.Path() / "in.json").string());
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out;
        EXPECT_EQ(FirstLine(r.out).substr(0, c.first.size()), c.first) << c.what << "\n" << r.out;
        // All cases aim at the same output path, so the file must not even be created, empty or
        // partial, before the data has been accepted.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what << ": nothing is written";
    }
    WriteText(dir.Path() / "in.json", good.dump());
    const Result ok = RunIn(dir, "", "save write " + out + " < " + (dir.Path() / "in.json").string());
    EXPECT_EQ(ok.code, 0) << ok.out;
    // The full circle: the unchanged save, written from JSON and dumped again, gives the same text
    // as the first dump.
    EXPECT_EQ(RunIn(dir, "", "save dump " + out).out, dumped.out);
}

TEST(ProgramTest, ADataFileWithASyntaxFaultIsNamedWithLineAndColumn) {
    bt::test::TempDir dir;
    const auto data = dir.Path() / "data";
    std::filesystem::copy(std::filesystem::path(BT_SOURCE_DIR) / "data", data,
                          std::filesystem::copy_options::recursive);
    WriteText(data / "scenes" / "Start.json", "// the title screen\n{\n  \"objects\": [}\n");
    const Result r = RunIn(dir, "", "--data-root " + data.string() + " --headless --frames 1");
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string first =
        "blocktide: " + (data / "scenes" / "Start.json").string() + ": line 3, column 15: ";
    EXPECT_EQ(FirstLine(r.out).substr(0, first.size()), first) << r.out;
}

TEST(ProgramTest, ADamagedPreferencesFileIsSetAsideNotReplaced) {
    bt::test::TempDir dir;
    // The text breaks off after its 15th character, the comma, so the fault is reported in column
    // 16, where more was expected. The file lies in "c", the config folder that RunIn passes.
    WriteText(dir.Path() / "c" / "preferences.json", "{\"volume\": 0.5,");
    const Result r = RunIn(dir, "", "--headless --frames 1");
    // Damaged preferences do not stop the run: the program names the fault and carries on.
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("preferences.json cannot be read (line 1, column 16: "), std::string::npos) << r.out;
    int setAside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "c")) {
        const std::string name = e.path().filename().string();
        // Only the start of the name is fixed, as the part after the dash is chosen by the
        // program. The content must be the damaged text byte for byte, so the user's settings can
        // still be recovered by hand.
        if (name.rfind("preferences.json.unreadable-", 0) == 0) {
            ++setAside;
            std::ifstream in(e.path());
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"volume\": 0.5,");
        }
    }
    EXPECT_EQ(setAside, 1);
}

TEST(ProgramTest, WithoutADisplayTheProgramSaysSoAndStops) {
    bt::test::TempDir dir;
    // Taking the variables away makes a desktop machine behave like one without a display. The
    // leak report of AddressSanitizer is switched off because its lines would join the output, and
    // exactly one line is expected.
    const Result r =
        RunIn(dir, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0",
              "--frames 5");
    EXPECT_EQ(r.code, 1) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    // One line also means no hint to --help: a missing display is not a usage fault, hence exit
    // code 1.
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].rfind("blocktide: no display to open a window on (video driver '", 0), 0u) << r.out;
    EXPECT_NE(lines[0].find("--headless --frames N runs without one"), std::string::npos);
}

// In a window under a virtual X server: a remembered size the display cannot
// show falls back with one line, and a machine without sound says so once.
TEST(ProgramTest, AFixedStepWindowPlaysASeedAsTheHeadlessRunDoes) {
    // The shell returns 0 only when it finds xvfb-run; elsewhere the test is skipped, not failed.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    // The built-in player fires by itself; the pointer of the virtual display
    // rests over the middle of the window, which must not count as a mouse
    // in use. 420 frames: runs used to part at frame 354.
    const std::string play = "--scene \"Downtown 1\" --seed 4 --frames 420 --autoplay --summary";
    // A folder for each run, so the second does not start with the first one's save or
    // preferences.
    bt::test::TempDir a, b;
    const Result headless = RunIn(a, "", "--headless " + play);
    // SDL_VIDEODRIVER is removed so that a driver set outside cannot replace the virtual display,
    // and -a lets xvfb-run pick a free display number.
    const Result window =
        RunIn(b, "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 640x360x24'",
              "--window 320x180 --fixed-step " + play);
    ASSERT_EQ(headless.code, 0) << headless.out;
    ASSERT_EQ(window.code, 0) << window.out;
    auto h = LastLine(headless.out), w = LastLine(window.out);
    // Without a shot fired, equal summaries would say little about aiming and firing, so the run
    // has to contain some.
    EXPECT_GT(h["shotsFired"].get<int>(), 0);
    EXPECT_EQ(w, h);
}

TEST(ProgramTest, AStoredWindowSizeOutOfRangeFallsBackToTheDefault) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    // Two different faults with the same fallback: 99999 is outside the accepted range whatever
    // the display, while 8000 is within it but wider than the virtual screen of 1280x720.
    const struct {
        int width, height;
        std::string says;
    } cases[] = {
        {99999, 720, "the stored window size 99999x720 is outside 64..16384; using 1280x720"},
        {8000, 720, "the stored window size 8000x720 is larger than the display (1280x720); using 1280x720"},
    };
    for (const auto& c : cases) {
        bt::test::TempDir dir;
        // Has to be written before the run, as the program looks for a stored window size when it
        // starts.
        WriteText(dir.Path() / "c" / "preferences.json",
                  "{\"windowWidth\": " + std::to_string(c.width) +
                      ", \"windowHeight\": " + std::to_string(c.height) + "}");
        const Result r = RunIn(
            dir, "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x720x24'",
            "--frames 2");
        EXPECT_EQ(r.code, 0) << r.out;
        // The message must come exactly once. A line counts once as an audio line even if several
        // of the words occur in it, and none at all is fine on a machine with sound.
        int mentions = 0, audioLines = 0;
        for (const std::string& line : Lines(r.out)) {
            if (line.find("preferences.json: " + c.says) != std::string::npos) ++mentions;
            if (line.find("sound") != std::string::npos || line.find("audio") != std::string::npos ||
                line.find("ALSA") != std::string::npos) {
                ++audioLines;
            }
        }
        EXPECT_EQ(mentions, 1) << r.out;
        EXPECT_LE(audioLines, 1) << "at most one line about the sound\n" << r.out;
    }
}

TEST(ProgramTest, ArenaOutputIsTheSameForOneSeedAndTimesOnlyWithProfile) {
    const Result a = RunProgram("arena --seed 5 --radius 1");
    const Result b = RunProgram("arena --seed 5 --radius 1");
    ASSERT_EQ(a.code, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
    // Build times vary, so leaving them out is what lets the two outputs above be equal.
    EXPECT_EQ(a.out.find("buildMs"), std::string::npos);
    const Result p = RunProgram("arena --seed 5 --radius 1 --profile");
    ASSERT_EQ(p.code, 0) << p.out;
    // The whole text is parsed, so the arena command may print nothing besides its JSON, not even
    // on standard error.
    EXPECT_TRUE(nlohmann::json::parse(p.out)["navmesh"].contains("buildMs"));
}

TEST(ProgramTest, ListsScenesAndHelps) {
    const Result r = RunProgram("--list-scenes");
    ASSERT_EQ(r.code, 0);
    // Six characters with the newline, so "Start" has to be the complete first line and not the
    // beginning of a longer name.
    EXPECT_EQ(r.out.substr(0, 6), "Start\n");
    const Result h = RunProgram("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("--summary"), std::string::npos);
}

}  // namespace
