// --record and --replay in the program: a windowed run played back headless
// ends where it ended, with the built-in player and with keyboard and mouse
// sent to the window; cut and foreign recordings are refused or played to
// their end, never crash.

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ProgramRun.h"
#include "host/TestEngine.h"
#include "host/replay/ReplayFile.h"

namespace {

struct Result {
    int code = -1;
    std::string out;
};

// The program with these arguments after a shell prefix (env, xvfb-run),
// its own data folder (the save's; the recordings' "d", the replays' "r",
// which has no save as "d" had none before the recording wrote one) and
// config folder, standard error mixed into the output.
Result RunBlocktide(const bt::test::TempDir& dir, const std::string& prefix, const std::string& args,
                    const std::string& data = "d") {
    const std::string cmd = prefix + " " + std::string(BT_PROGRAM) + " --data-dir " + dir.Path().string() + "/" +
                            data + " --config-dir " + dir.Path().string() + "/c " + args + " 2>&1";
    const bt::test::ShellOutcome o = bt::test::RunShell(cmd);
    return Result{o.code, o.out};
}

nlohmann::json Summary(const std::string& out) {
    std::istringstream in(out);
    nlohmann::json last;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '{') last = nlohmann::json::parse(line, nullptr, false);
    }
    return last;
}

// The summary without the replay's own fields.
nlohmann::json WithoutReplayFields(nlohmann::json j) {
    for (const char* key : {"replayFrames", "replayMatched", "replayFirstMismatchFrame", "replayComplete"})
        j.erase(key);
    return j;
}

std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool HaveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

const std::string XVFB =
    "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x720x24'";

// Records a windowed run, replays it headless, and checks the two summaries.
void ExpectReplayEndsAlike(const bt::test::TempDir& dir, const Result& recorded, const std::string& file) {
    ASSERT_EQ(recorded.code, 0) << recorded.out;
    const Result replayed = RunBlocktide(dir, "", "--headless --replay " + file + " --summary", "r");
    ASSERT_EQ(replayed.code, 0) << replayed.out;
    const nlohmann::json a = Summary(recorded.out), b = Summary(replayed.out);
    ASSERT_TRUE(a.is_object()) << recorded.out;
    ASSERT_TRUE(b.is_object()) << replayed.out;
    EXPECT_EQ(b["replayMatched"], true) << replayed.out;
    EXPECT_EQ(b["replayComplete"], true) << replayed.out;
    EXPECT_EQ(b["replayFirstMismatchFrame"], nullptr);
    EXPECT_EQ(b["replayFrames"], a["frames"]);
    EXPECT_EQ(WithoutReplayFields(b), a);
}

TEST(ReplayProgramTest, AWindowedRunOfTheBuiltInPlayerReplaysHeadlessToTheSameEnd) {
    if (!HaveXvfb()) GTEST_SKIP() << "no xvfb-run";
    bt::test::TempDir dir;
    const std::string file = (dir.Path() / "autoplay.btreplay").string();
    // Real frame times: the window's own pace, recorded with the input.
    const Result recorded =
        RunBlocktide(dir, XVFB,
                     "--window 1280x720 --scene \"Downtown 1\" --seed 3 --frames 900 --autoplay "
                     "--summary --record " +
                         file);
    ExpectReplayEndsAlike(dir, recorded, file);
    EXPECT_GT(Summary(recorded.out)["shotsFired"].get<int>(), 0) << recorded.out;
}

// Keys, mouse moves and clicks sent to the window by the X server, as a
// person's are: move with D, aim and fire with the mouse, pause and go on
// with Esc; F9 meanwhile writes a recording of its own. The driver ends the
// run when it is done (the frame limit only guards against a hang), so a
// slow machine cannot end it before the keys arrive.
TEST(ReplayProgramTest, KeyboardAndMouseSentToTheWindowReplayToTheSameEnd) {
    if (!HaveXvfb() || std::system("command -v xdotool >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no xvfb-run or xdotool";
    }
    bt::test::TempDir dir;
    const std::string file = (dir.Path() / "keys.btreplay").string();
    const std::filesystem::path driver = dir.Path() / "drive.sh";
    {
        std::ofstream s(driver);
        s << "#!/bin/sh\n"
             "\"$@\" &\n"
             "game=$!\n"
             "xdotool search --sync --onlyvisible --class blocktide >/dev/null 2>&1 || "
             "xdotool search --sync --onlyvisible --name . >/dev/null 2>&1\n"
             "sleep 2\n"
             "xdotool mousemove 800 300\n"
             "xdotool key F9\n"
             "xdotool keydown d; sleep 1; xdotool keyup d\n"
             "xdotool mousemove 400 500 mousedown 1; sleep 1; xdotool mouseup 1\n"
             "xdotool key Escape; sleep 1; xdotool key Escape\n"
             "sleep 1; xdotool key F9\n"
             "xdotool keydown w; sleep 1; xdotool keyup w\n"
             "sleep 1; kill -TERM $game\n"
             "wait $game\n";
    }
    std::filesystem::permissions(driver, std::filesystem::perms::owner_all);
    const Result recorded = RunBlocktide(
        dir, XVFB + " " + driver.string(),
        "--window 1280x720 --scene \"Downtown 1\" --seed 2 --frames 20000 --summary --record " + file);
    ExpectReplayEndsAlike(dir, recorded, file);
    // The keys reached the game, and were recorded as they did.
    bt::ReplayData d;
    ASSERT_EQ(bt::ReadReplayFile(file, d), "");
    int escapes = 0, moves = 0, clicks = 0;
    for (const auto& e : d.events) {
        using K = bt::Input::EventKind;
        if (e.kind == K::KEY && e.down && e.code == static_cast<int32_t>(bt::Key::ESCAPE)) ++escapes;
        if (e.kind == K::KEY && e.down && e.code == static_cast<int32_t>(bt::Key::D)) ++moves;
        if (e.kind == K::MOUSE_BUTTON && e.down) ++clicks;
    }
    EXPECT_EQ(escapes, 2);
    EXPECT_GE(moves, 1);
    EXPECT_GE(clicks, 1);

    // F9 wrote the run from its start to the second press into the data
    // folder's replays; it plays back to its own end.
    std::vector<std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "d" / "replays")) {
        saved.push_back(entry.path());
    }
    ASSERT_EQ(saved.size(), 1u) << recorded.out;
    EXPECT_EQ(saved[0].extension(), ".btreplay");
    const Result f9 = RunBlocktide(dir, "", "--headless --replay " + saved[0].string() + " --summary", "r");
    ASSERT_EQ(f9.code, 0) << f9.out;
    const nlohmann::json j = Summary(f9.out);
    EXPECT_EQ(j["replayMatched"], true) << f9.out;
    EXPECT_EQ(j["replayComplete"], true) << f9.out;
    EXPECT_LT(j["replayFrames"].get<int>(), Summary(recorded.out)["frames"].get<int>());
}

TEST(ReplayProgramTest, CutOrForeignRecordingsAreRefusedOrPlayedToTheirEnd) {
    bt::test::TempDir dir;
    const std::filesystem::path file = dir.Path() / "run.btreplay";
    const Result recorded = RunBlocktide(dir, "",
                                         "--headless --scene \"Downtown 1\" --seed 1 --frames 200 --autoplay "
                                         "--summary --record " +
                                             file.string());
    ASSERT_EQ(recorded.code, 0) << recorded.out;
    const std::vector<uint8_t> full = Bytes(file);
    bt::ReplayData d;
    ASSERT_EQ(bt::ReadReplayFile(file, d), "");
    const size_t headerEnd = 8 + 1 + 4 + d.header.dump().size();

    // A cut inside the header is refused; a cut later plays the whole frames.
    const struct {
        size_t at;
        int code;
    } cuts[] = {{5, 1}, {headerEnd - 1, 1}, {headerEnd + 3, 0}, {full.size() / 2, 0}, {full.size() - 1, 0}};
    for (const auto& c : cuts) {
        const std::filesystem::path cut = dir.Path() / ("cut" + std::to_string(c.at));
        Write(cut, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.at)));
        const Result r = RunBlocktide(dir, "", "--headless --replay " + cut.string() + " --summary", "r");
        EXPECT_EQ(r.code, c.code) << "cut at " << c.at << "\n" << r.out;
        if (c.code != 0) continue;
        const nlohmann::json j = Summary(r.out);
        EXPECT_EQ(j["replayComplete"], false) << c.at;
        EXPECT_EQ(j["replayFirstMismatchFrame"], nullptr) << c.at;
        EXPECT_LE(j["replayFrames"].get<int>(), 200);
    }

    // Another data hash, same length: refused with one line naming it.
    std::string text(full.begin(), full.end());
    const std::string hash = d.header["dataHash"].get<std::string>();
    const std::string other(hash.size(), hash[0] == '0' ? '1' : '0');
    text.replace(text.find(hash), hash.size(), other);
    const std::filesystem::path foreign = dir.Path() / "foreign.btreplay";
    Write(foreign, std::vector<uint8_t>(text.begin(), text.end()));
    const Result refused = RunBlocktide(dir, "", "--headless --replay " + foreign.string() + " --summary", "r");
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "blocktide: " + foreign.string() +
                               ": the recording was made with other data (data hash " + other +
                               ", this data " + hash + ") (--replay-force plays it anyway)\n");
    const Result forced =
        RunBlocktide(dir, "", "--headless --replay " + foreign.string() + " --replay-force --summary", "r");
    EXPECT_EQ(forced.code, 0) << forced.out;
    EXPECT_EQ(Summary(forced.out)["replayMatched"], true) << forced.out;
}

// Progress changes play, and a run writes the save: a recording names the
// save it started from, and a replay plays on a copy of it.
TEST(ReplayProgramTest, AReplayNeedsTheSaveItStartedFromAndNeverWritesTheUsersSave) {
    bt::test::TempDir dir;
    const std::string file = (dir.Path() / "run.btreplay").string();
    const Result recorded = RunBlocktide(
        dir, "", "--headless --scene \"Downtown 1\" --seed 1 --frames 120 --autoplay --record " + file);
    ASSERT_EQ(recorded.code, 0) << recorded.out;
    const std::filesystem::path save = dir.Path() / "d" / "playerInfo.dat";
    ASSERT_TRUE(std::filesystem::exists(save)) << "the run wrote no save";
    const std::vector<uint8_t> saved = Bytes(save);
    const auto savedAt = std::filesystem::last_write_time(save);

    // The save the recording wrote is not the one it started from.
    const Result refused = RunBlocktide(dir, "", "--headless --replay " + file + " --summary");
    EXPECT_EQ(refused.code, 1);
    const std::string line = "blocktide: " + file + ": the recording started from another save file (save hash none";
    EXPECT_EQ(refused.out.rfind(line, 0), 0u) << refused.out;
    EXPECT_EQ(std::count(refused.out.begin(), refused.out.end(), '\n'), 1) << refused.out;

    // Played anyway, and from the save it started from: the save is left as it was.
    const Result forced = RunBlocktide(dir, "", "--headless --replay " + file + " --replay-force --summary");
    EXPECT_EQ(forced.code, 0) << forced.out;
    const Result matched = RunBlocktide(dir, "", "--headless --replay " + file + " --summary", "r");
    EXPECT_EQ(matched.code, 0) << matched.out;
    EXPECT_EQ(Summary(matched.out)["replayMatched"], true) << matched.out;
    EXPECT_EQ(Bytes(save), saved);
    EXPECT_EQ(std::filesystem::last_write_time(save), savedAt);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "r" / "playerInfo.dat"));
}

}  // namespace
