// The program with --loadout, and the balance tool, run as a user runs them.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ProgramRun.h"
#include "host/TestEngine.h"

namespace {

using Outcome = bt::test::ProgramOutcome;
using bt::test::RunProgram;

// Starts the built program as a separate process for each check and judges it by exit code,
// standard output and standard error. Runs with --summary are read through Summary, which takes
// the last output line as JSON. Balance runs are read as a text table split by Lines, or with
// --json as one array from the whole output. RunProgram gives each call a new numbered folder for
// saves and config, so two calls that agree do so on their arguments, not on files left by the
// first.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gives null for empty output and a discarded value for a last line that is not JSON, because
// parsing runs with exceptions off. Neither is an object, so a caller can catch both with
// is_object().
nlohmann::json Summary(const Outcome& r) {
    const std::vector<std::string> lines = Lines(r.out);
    return lines.empty() ? nlohmann::json() : nlohmann::json::parse(lines.back(), nullptr, false);
}

TEST(LoadoutProgramTest, TheLoadoutReachesTheLevelsWeaponButtons) {
    // ammoLeft has one place per slot in the order PRIMARY, SECONDARY, SPECIAL, with null for an
    // empty slot: ",,RPG" fills only the third, giving [null, null, 100.0].
    const struct {
        const char* loadout;  // null: not given
        nlohmann::json ammoLeft;
        nlohmann::json weapon;
    } cases[] = {
        {nullptr, {100.0, nullptr, nullptr}, "pistol"},
        {",,RPG", {nullptr, nullptr, 100.0}, "RPG"},
        {"pistol, shotgun ,", {100.0, 100.0, nullptr}, "shotgun"},  // two weapons: the secondary in hand
        {"", {nullptr, nullptr, nullptr}, nullptr},
    };
    for (const auto& c : cases) {
        // Two frames are enough to report the weapons and few enough that nothing has been fired,
        // hit or collected yet, which the zero checks below rely on.
        std::vector<std::string> args = {"--headless", "--scene",  "Downtown 1", "--seed",
                                         "2",          "--frames", "2",          "--summary"};
        // Null and "" are different cases: null leaves the option out and the default pistol
        // applies, while "" is passed as a real empty argument and empties all three slots.
        if (c.loadout != nullptr) args.insert(args.end(), {"--loadout", c.loadout});
        const Outcome r = RunProgram(args);
        const std::string what = c.loadout != nullptr ? c.loadout : "(none)";
        ASSERT_EQ(r.code, 0) << what << "\n" << r.err;
        const nlohmann::json s = Summary(r);
        // Must stop here when there is no summary: s is const, so the lookups below cannot add a
        // missing key and need an object that has them.
        ASSERT_TRUE(s.is_object()) << r.out;
        EXPECT_EQ(s["ammoLeft"], c.ammoLeft) << what;
        EXPECT_EQ(s["weapon"], c.weapon) << what;
        EXPECT_EQ(s["shotsFired"], 0) << what;
        EXPECT_EQ(s["hits"], 0) << what;
        EXPECT_EQ(s["coinsCollected"], 0) << what;
        EXPECT_EQ(s["radios"], 0) << what;
        EXPECT_TRUE(s["secondsToWin"].is_null()) << what;
    }
}

TEST(LoadoutProgramTest, TheBuiltInPlayerPlaysTheSameWayTwiceAndNotLikeStandingStill) {
    const std::vector<std::string> args = {"--headless", "--scene",  "Downtown 1", "--seed",
                                           "3",          "--frames", "1200",       "--summary"};
    // A copy of args, so the two kinds of run differ in --autoplay alone and a different summary
    // can only come from the built-in player.
    std::vector<std::string> autoplay = args;
    autoplay.push_back("--autoplay");
    const Outcome a = RunProgram(autoplay);
    const Outcome b = RunProgram(autoplay);
    const Outcome still = RunProgram(args);
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(still.code, 0) << still.err;
    EXPECT_EQ(Summary(a), Summary(b));
    EXPECT_NE(Summary(a), Summary(still)) << "the built-in player's moves reach the level";
}

TEST(LoadoutProgramTest, ThePistolShootsInALevelStartedDirectly) {
    // Neither --loadout nor --autoplay is given, so the shots come from the default pistol with
    // nobody steering. 1800 frames are 30 seconds of game time at 60 frames a second.
    const Outcome r =
        RunProgram({"--headless", "--scene", "Downtown 1", "--seed", "3", "--frames", "1800", "--summary"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json s = Summary(r);
    EXPECT_EQ(s["weapon"], "pistol");
    EXPECT_GT(s["shotsFired"].get<int>(), 0);
    EXPECT_LE(s["hits"].get<int>(), s["shotsFired"].get<int>()) << "a pistol's bullet hits at most once";
}

TEST(LoadoutProgramTest, ABadLoadoutIsAUsageError) {
    const std::string hint = "Run with --help for more information.";
    // Each case holds the full first line of standard error. The weapon cases show that names are
    // compared with their case ('Pistol' is unknown), and the scene case that a run without
    // --scene counts as 'Start', which is not a level.
    const struct {
        std::vector<std::string> args;
        std::string first;
    } cases[] = {
        {{"--headless", "--scene", "Downtown 1", "--frames", "5", "--loadout", "nope"},
         "blocktide: --loadout: unknown weapon 'nope'; known: AK47, M16, RPG, bow, desert eagle, double "
         "barrel, "
         "electric gun, flamethrower, minigun, pistol, revolver, shotgun, sniper rifle"},
        {{"--headless", "--scene", "Downtown 1", "--frames", "5", "--loadout", "pistol,Pistol"},
         "blocktide: --loadout: unknown weapon 'Pistol'; known: AK47, M16, RPG, bow, desert eagle, double "
         "barrel, "
         "electric gun, flamethrower, minigun, pistol, revolver, shotgun, sniper rifle"},
        {{"--headless", "--scene", "Downtown 1", "--frames", "5", "--loadout", "pistol,shotgun,RPG,bow"},
         "blocktide: --loadout: expected at most 3 weapons (PRIMARY,SECONDARY,SPECIAL), got "
         "'pistol,shotgun,RPG,bow'"},
        {{"--headless", "--frames", "5", "--loadout", "pistol"},
         "blocktide: --loadout needs --scene of a level (\"<World> <n>\"), got 'Start'"},
        {{"balance", "--levels", "Downtown 1", "--loadout", "nope"},
         "blocktide: --loadout: unknown weapon 'nope'; known: AK47, M16, RPG, bow, desert eagle, double "
         "barrel, "
         "electric gun, flamethrower, minigun, pistol, revolver, shotgun, sniper rifle"},
        {{"balance", "--levels", "Downtown 0"},
         "blocktide: --levels: Downtown has levels 1 to 10, got 'Downtown 0'"},
        {{"balance", "--seeds", "0"}, "blocktide: --seeds: expected a whole number from 1 to 10000, got '0'"},
        {{"balance", "--jobs", "257"}, "blocktide: --jobs: expected a whole number from 1 to 256, got '257'"},
        {{"balance", "--progression", "--loadout", "pistol"}, "blocktide: --loadout excludes --progression"},
    };
    for (const auto& c : cases) {
        const Outcome r = RunProgram(c.args);
        const std::string what = c.args.back();
        EXPECT_EQ(r.code, 2) << what << "\n" << r.err;
        EXPECT_EQ(r.out, "") << what;
        // Comparing the whole list also fixes the number of lines: the message, then the hint. One
        // extra log line on standard error would fail the case.
        EXPECT_EQ(Lines(r.err), (std::vector<std::string>{c.first, hint})) << what;
    }
}

// Seeds 1 and 2 of one level, two at a time: the table has the level's row
// and is the same on a second go.
TEST(BalanceProgramTest, PlaysEachSeedAndGivesTheSameTableTwice) {
    // 600 frames are ten seconds of game time for each seed. With --jobs 2 both seeds may run at
    // once, so equal tables also show that the order in which runs finish does not reach the
    // output.
    const std::vector<std::string> args = {"balance",  "--levels", "Downtown 1", "--seeds", "2",
                                           "--frames", "600",      "--jobs",     "2"};
    const Outcome a = RunProgram(args);
    const Outcome b = RunProgram(args);
    ASSERT_EQ(a.code, 0) << a.err;
    // Failed runs are reported on standard error, so an empty one means both seeds were played to
    // the end of their frames.
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out, b.out) << "the runs depend on level, loadout and seed only";
    const std::vector<std::string> lines = Lines(a.out);
    // Two seeds but one level: the runs are folded into a single row, below the header line.
    ASSERT_EQ(lines.size(), 2u) << a.out;
    EXPECT_EQ(lines[0].substr(0, 5), "level");
    for (const char* column : {"loadout", "wins", "wave", "win s", "coins"}) {
        EXPECT_NE(lines[0].find(column), std::string::npos) << column;
    }
    // Reading by words makes the check independent of column widths. The level name takes two
    // words, "Downtown" and "1"; the loadout is read as one, which holds for "pistol" but would
    // shift the later columns for a name with a space.
    std::istringstream row(lines[1]);
    std::string world, number, loadout, wins, wave, seconds;
    row >> world >> number >> loadout >> wins >> wave >> seconds;
    EXPECT_EQ(world + " " + number, "Downtown 1");
    EXPECT_EQ(loadout, "pistol");
    EXPECT_EQ(wins, "0/2") << "ten seconds are too few to pass the waves";
    // The mean time to win covers won runs only, so with no win the column shows a dash instead of
    // a number.
    EXPECT_EQ(seconds, "-");

    const Outcome j = RunProgram({"balance", "--levels", "Downtown 1", "--seeds", "2", "--frames", "600",
                                  "--json", "--loadout", ",,RPG"});
    ASSERT_EQ(j.code, 0) << j.err;
    // The whole output is parsed, not its last line, so --json must print nothing else on standard
    // output. Bad JSON throws and fails the test.
    const nlohmann::json rows = nlohmann::json::parse(j.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["level"], "Downtown 1");
    EXPECT_EQ(rows[0]["loadout"], ",,RPG");
    EXPECT_EQ(rows[0]["runs"], 2);
    EXPECT_EQ(rows[0]["failed"], 0);
    EXPECT_GE(rows[0]["meanWave"].get<double>(), 1.0);
}

TEST(BalanceProgramTest, TheProgressionGivesEachLevelItsLoadout) {
    const Outcome r = RunProgram({"balance", "--progression", "--levels", "Downtown 1,Harbor 9", "--seeds",
                                  "1", "--frames", "30", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    ASSERT_EQ(rows.size(), 2u);
    // Rows follow the order of --levels. The expected loadouts come from the game's progression
    // data, so a change to the entry of either level has to be made here too.
    EXPECT_EQ(rows[0]["loadout"], "pistol");
    EXPECT_EQ(rows[1]["loadout"], "desert eagle,AK47,minigun");
}

// A run that fails is named on stderr, counted as a loss with a note, and
// the tool exits 1: a data root whose level cannot be built fails every run.
TEST(BalanceProgramTest, AFailedRunIsReportedAndCounted) {
    bt::test::TempDir data;
    // The test spoils a file of the data folder, so it works on a copy and leaves the source tree
    // as it was.
    std::filesystem::copy(BT_DATA_SOURCE, data.Path() / "data", std::filesystem::copy_options::recursive);
    // The new content is valid JSON with a number under "objects", so the run gets past the syntax
    // check and fails later. The temporary stream closes at the end of the statement, before the
    // program reads the file.
    std::ofstream(data.Path() / "data" / "scenes" / "levels" / "Level.json", std::ios::trunc)
        << "{\"objects\": 5}";
    const Outcome r = RunProgram({"--data-root", (data.Path() / "data").string(), "balance", "--levels",
                                  "Downtown 1", "--seeds", "2", "--frames", "30", "--json"});
    EXPECT_EQ(r.code, 1) << r.err;
    const std::vector<std::string> errs = Lines(r.err);
    ASSERT_EQ(errs.size(), 2u) << r.err;
    // rfind with position 0 tests only the start of the line. The reason after "exit code 1: " is
    // left open.
    EXPECT_EQ(errs[0].rfind("blocktide: balance: Downtown 1 seed 1 failed: exit code 1: ", 0), 0u) << errs[0];
    // The rows are printed even though the tool exits 1, and both failed seeds are counted in
    // them.
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    EXPECT_EQ(rows[0]["wins"], 0);
    EXPECT_EQ(rows[0]["failed"], 2);
}

}  // namespace
