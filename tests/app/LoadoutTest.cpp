// Reading loadouts, level ranges and the progression of loadouts, and folding
// run summaries into the balance table.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Balance.h"
#include "app/GameSetup.h"
#include "app/LevelRange.h"
#include "app/LevelScenes.h"
#include "app/Loadout.h"
#include "core/CoreComponents.h"
#include "core/GameManager.h"
#include "host/Template.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

// Checks in one process how loadouts, level ranges and the progression are read, and how run
// summaries become balance rows, a table and JSON. The readers share one contract: an empty string
// means success, any other text is the message, and after a failure the output argument is as it
// was before the call. Tests on shipped data take the weapon names from the template folder
// through this helper, while the others use short lists of their own. The clock tests at the end
// need an engine and set the win flag by hand.
std::vector<std::string> ShippedWeapons() {
    TemplateLibrary templates;
    EXPECT_EQ(templates.LoadDirectory(DefaultAssetDir() / "templates"), "");
    return KnownWeapons(templates);
}

TEST(LoadoutTest, ParsesUpToThreeSlotsAndNamesWhatIsWrong) {
    // The common start of the message, ending in an open quote; each failing case adds its own
    // text and the closing quote.
    const std::string tooMany = "--loadout: expected at most 3 weapons (PRIMARY,SECONDARY,SPECIAL), got '";
    // Slots are counted by commas, so an empty one keeps its place: "pistol,,RPG" gives "pistol",
    // "", "RPG". Blanks and tabs around a name are dropped and those inside it stay. ",,," names
    // no weapon but has four slots, so it is refused like "a,b,c,d".
    const struct {
        const char* text;
        std::array<std::string, 3> weapons;
        std::string error;
    } cases[] = {
        {"", {"", "", ""}, ""},
        {"pistol", {"pistol", "", ""}, ""},
        {"pistol,,RPG", {"pistol", "", "RPG"}, ""},
        {",,RPG", {"", "", "RPG"}, ""},
        {"pistol,,", {"pistol", "", ""}, ""},
        {" desert eagle , double barrel ,\tsniper rifle ",
         {"desert eagle", "double barrel", "sniper rifle"},
         ""},
        {"a,b,c,d", {}, tooMany + "a,b,c,d'"},
        {",,,", {}, tooMany + ",,,'"},
    };
    for (const auto& c : cases) {
        Loadout out;
        // Filled beforehand to show two things: a good text replaces all three slots, so "pistol"
        // must also clear "as" and "was", and a bad one changes nothing.
        out.weapons = {"left", "as", "was"};
        const std::string err = ParseLoadout("--loadout", c.text, out);
        EXPECT_EQ(err, c.error) << "'" << c.text << "'";
        if (c.error.empty()) {
            EXPECT_EQ(out.weapons, c.weapons) << "'" << c.text << "'";
            // Text() has to write a form that ParseLoadout reads back to an equal loadout,
            // including empty slots in front, as in ",,RPG".
            Loadout again;
            EXPECT_EQ(ParseLoadout("x", out.Text(), again), "");
            EXPECT_EQ(again, out) << "Text() reads back: " << out.Text();
        } else {
            EXPECT_EQ(out.weapons[0], "left") << "a bad text leaves the loadout alone";
        }
    }
    EXPECT_EQ(Loadout{}.weapons, (std::array<std::string, 3>{"pistol", "", ""}))
        << "the default is the pistol alone";
}

TEST(LoadoutTest, KnowsTheShippedWeaponsByTheirExactNames) {
    const std::vector<std::string> known = ShippedWeapons();
    // The number of weapon templates shipped; adding or removing a weapon changes it, and the list
    // of known names in the message below as well.
    EXPECT_EQ(known.size(), 13u);
    const struct {
        std::array<std::string, 3> weapons;
        std::string error;
    } cases[] = {
        {{"pistol", "", ""}, ""},
        {{"", "", ""}, ""},
        {{"desert eagle", "AK47", "electric gun"}, ""},
        {{"pistol", "shotgun", "rpg"},
         "--loadout: unknown weapon 'rpg'; known: AK47, M16, RPG, bow, desert eagle, "
         "double barrel, electric gun, flamethrower, minigun, pistol, revolver, shotgun, "
         "sniper rifle"},
    };
    for (const auto& c : cases) {
        Loadout l;
        // Set directly, without the parser, so only the name check is tested. Empty slots pass it,
        // and 'rpg' fails because case counts. The known names are listed with capitals first, so
        // RPG comes before bow.
        l.weapons = c.weapons;
        EXPECT_EQ(CheckLoadoutWeapons("--loadout", l, known), c.error) << l.Text();
    }
}

class LevelRangeTest : public ::testing::Test {
protected:
    // "Old Town" has a space in its name, so the level number has to be split off at the last
    // space and not the first. Its three levels also make it differ from the other worlds.
    const std::vector<WorldLevels> worlds{{"Downtown", 10}, {"Harbor", 10}, {"Old Town", 3}};
};

TEST_F(LevelRangeTest, ReadsLevelsInTheOrderGivenOnce) {
    // A level named twice keeps its first place: "Downtown 2-3,Downtown 1-3" gives 2 and 3 from
    // the first part, and the second part adds only 1. A range may start and end on the same
    // level, as 4-4 does.
    const struct {
        const char* text;
        std::vector<std::string> levels;
    } cases[] = {
        {"Downtown 1", {"Downtown 1"}},
        {"Downtown 9-10,Harbor 2", {"Downtown 9", "Downtown 10", "Harbor 2"}},
        {" Harbor 3 , Downtown 4-4 ", {"Harbor 3", "Downtown 4"}},
        {"Downtown 2-3,Downtown 1-3", {"Downtown 2", "Downtown 3", "Downtown 1"}},
        {"Old Town 2-3", {"Old Town 2", "Old Town 3"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> out;
        EXPECT_EQ(ParseLevelRange("--levels", c.text, worlds, out), "") << c.text;
        EXPECT_EQ(out, c.levels) << c.text;
    }
}

TEST_F(LevelRangeTest, RefusesWhatIsNotALevel) {
    const std::string form =
        "--levels: expected '<World> <n>' or '<World> <a>-<b>' separated by commas, got '";
    // The form message quotes the faulty part, not the whole text: for "Downtown 1,,Harbor 2" that
    // is the empty part between the commas. A ten-digit number is a fault of form, while 11 is
    // well formed and fails on the range of its world.
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"", form + "'"},
        {"Downtown", form + "Downtown'"},
        {"Downtown x", form + "Downtown x'"},
        {"Downtown 1-", form + "Downtown 1-'"},
        {"Downtown -1", form + "Downtown -1'"},
        {"Downtown 1,,Harbor 2", form + "'"},
        {"Downtown 1234567890", form + "Downtown 1234567890'"},
        {"Uptown 1", "--levels: unknown world 'Uptown' in 'Uptown 1'; known: Downtown, Harbor, Old Town"},
        {"Downtown 11", "--levels: Downtown has levels 1 to 10, got 'Downtown 11'"},
        {"Harbor 0-2", "--levels: Harbor has levels 1 to 10, got 'Harbor 0-2'"},
        {"Old Town 3-2", "--levels: the range 'Old Town 3-2' runs backwards"},
    };
    for (const auto& c : cases) {
        // The old content must survive every failure. In "Downtown 1,,Harbor 2" the first part is
        // good, so levels may not go into the output until the whole text has been accepted.
        std::vector<std::string> out{"kept"};
        EXPECT_EQ(ParseLevelRange("--levels", c.text, worlds, out), c.error) << c.text;
        EXPECT_EQ(out, std::vector<std::string>{"kept"}) << c.text;
    }
}

TEST(LevelScenesTest, TheShippedWorldsHaveTenLevelsEach) {
    std::vector<WorldLevels> worlds;
    ASSERT_EQ(ReadWorldLevels(DefaultAssetDir(), worlds), "");
    ASSERT_EQ(worlds.size(), 3u);
    for (const WorldLevels& w : worlds) EXPECT_EQ(w.levels, 10) << w.world;
    EXPECT_EQ(worlds[0].world, "Downtown");
    for (const char* yes : {"Downtown 1", "Harbor 10", "Suburb 5"})
        EXPECT_TRUE(IsLevelSceneName(worlds, yes)) << yes;
    // A name must match exactly as the scenes are named: no leading zero, the same case, a number
    // within the world's range. "Start" is a scene but not a level.
    for (const char* no : {"Start", "Downtown 11", "Downtown 0", "Downtown 01", "downtown 1", "Downtown"}) {
        EXPECT_FALSE(IsLevelSceneName(worlds, no)) << no;
    }
}

class ProgressionTest : public ::testing::Test {
protected:
    // Writes the text as the progression file and reads it with the fixture's worlds and weapons.
    // Opening the stream empties the file, so nothing of an earlier case remains, and the
    // temporary stream is closed before the read begins.
    std::string Read(const std::string& text, std::map<std::string, Loadout>& out) {
        const std::filesystem::path file = dir.Path() / "progression.json";
        std::ofstream(file) << text;
        return ReadProgression(file, worlds, known, out);
    }
    test::TempDir dir;
    const std::vector<WorldLevels> worlds{{"Downtown", 10}, {"Harbor", 10}};
    // Short on purpose for the tests: AK47 is a shipped weapon but not in this list, so a loadout
    // naming it is refused.
    const std::vector<std::string> known{"RPG", "pistol", "shotgun"};
};

TEST_F(ProgressionTest, TheShippedFileGivesEveryLevelAKnownLoadout) {
    std::vector<WorldLevels> shipped;
    ASSERT_EQ(ReadWorldLevels(DefaultAssetDir(), shipped), "");
    std::map<std::string, Loadout> out;
    ASSERT_EQ(
        ReadProgression(DefaultAssetDir() / "balance" / "progression.json", shipped, ShippedWeapons(), out),
        "");
    // Three worlds of ten levels each, so no level is without an entry.
    EXPECT_EQ(out.size(), 30u);
    EXPECT_EQ(out.at("Downtown 1"), Loadout{}) << "a new player has the pistol alone";
}

TEST_F(ProgressionTest, ReadsLoadoutsAndNamesTheBadEntry) {
    std::map<std::string, Loadout> out;
    ASSERT_EQ(
        Read(R"({"levels": {"Downtown 1": "pistol", "Harbor 2": "pistol, shotgun ,RPG", "Harbor 3": ""}})",
             out),
        "");
    // Three entries for twenty levels are accepted, so a file need not cover each level. An empty
    // text is an entry too, with three empty slots.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.at("Harbor 2").weapons, (std::array<std::string, 3>{"pistol", "shotgun", "RPG"}));
    EXPECT_EQ(out.at("Harbor 3").weapons, (std::array<std::string, 3>{"", "", ""}));

    // Each message starts with the path of the file and, where an entry is at fault, the name of
    // its level; the loadout's own message follows without the option name.
    const std::string file = (dir.Path() / "progression.json").string();
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {R"({"Downtown 1": "pistol"})",
         file + ": expected {\"levels\": {\"<World> <n>\": \"PRIMARY,SECONDARY,SPECIAL\", ...}}"},
        {R"({"levels": {"Downtown 11": "pistol"}})", file + ": 'Downtown 11': not a level of the worlds"},
        {R"({"levels": {"Downtown 2": ["pistol"]}})",
         file + ": 'Downtown 2': expected a loadout \"PRIMARY,SECONDARY,SPECIAL\""},
        {R"({"levels": {"Downtown 2": "pistol,,,RPG"}})",
         file + ": 'Downtown 2': expected at most 3 weapons (PRIMARY,SECONDARY,SPECIAL), got 'pistol,,,RPG'"},
        {R"({"levels": {"Downtown 2": "pistol,AK47"}})",
         file + ": 'Downtown 2': unknown weapon 'AK47'; known: RPG, pistol, shotgun"},
    };
    for (const auto& c : cases) {
        // Still holds the three good entries at first, and has to be empty for the check that a
        // bad file adds nothing.
        out.clear();
        EXPECT_EQ(Read(c.text, out), c.error) << c.text;
        EXPECT_TRUE(out.empty()) << c.text;
    }
}

TEST(BalanceRowTest, MeansCountRunsWithSummariesAndSecondsCountWins) {
    // One JSON value per run, with null for a run that gave no summary. The first run has both
    // coins and a score, to show that the score is ignored when coins are there.
    const std::vector<nlohmann::json> runs = {
        {{"levelWon", true}, {"wave", 6}, {"secondsToWin", 100.0}, {"coinsCollected", 30}, {"score", 5}},
        {{"levelWon", true}, {"wave", 5}, {"secondsToWin", 50.0}, {"coinsCollected", 20}},
        {{"levelWon", false}, {"wave", 1}, {"score", 10}},  // no pickup figures: the score stands in
        nullptr,                                            // a run that failed
    };
    // Traced: the wave mean is (6 + 5 + 1) / 3 = 4, leaving out the failed run. The coins are (30
    // + 20 + 10) / 3 = 20, the last 10 being a score. The seconds are (100 + 50) / 2 = 75, over
    // the two wins. Only the run count includes the failed one.
    const BalanceRow row = SummarizeLevel("Downtown 1", "pistol", runs);
    EXPECT_EQ(row.runs, 4);
    EXPECT_EQ(row.wins, 2);
    EXPECT_EQ(row.failed, 1);
    EXPECT_DOUBLE_EQ(row.meanWave, 4.0);
    ASSERT_TRUE(row.meanSecondsToWin);
    EXPECT_DOUBLE_EQ(*row.meanSecondsToWin, 75.0);
    EXPECT_DOUBLE_EQ(row.meanCoins, 20.0);

    // One lost and one failed run: without a win there is no mean time, so the optional stays
    // empty instead of holding 0.
    const BalanceRow none = SummarizeLevel("Harbor 2", "pistol,shotgun", {runs[2], nullptr});
    EXPECT_EQ(none.wins, 0);
    EXPECT_FALSE(none.meanSecondsToWin);

    std::ostringstream table;
    PrintBalanceTable({row, none}, table);
    std::vector<std::string> lines;
    std::istringstream text(table.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // The lines are compared whole, so widths, alignment and decimals are part of the check. The
    // wins column divides by all runs, failed ones included: 2/4.
    ASSERT_EQ(lines.size(), 3u) << table.str();
    EXPECT_EQ(lines[0], "level       loadout            wins    wave     win s    coins  note");
    EXPECT_EQ(lines[1], "Downtown 1  pistol              2/4    4.00      75.0     20.0  1 run failed");
    EXPECT_EQ(lines[2], "Harbor 2    pistol,shotgun      0/2    1.00         -     10.0  1 run failed");

    const nlohmann::json j = BalanceJson({row, none});
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["meanSecondsToWin"], 75.0);
    // In JSON a missing mean time is written as null under its key, where the table has a dash.
    EXPECT_TRUE(j[1]["meanSecondsToWin"].is_null());
    EXPECT_EQ(j[1]["failed"], 1);
}

// GameManager::Instance is static and outlives a test, so it is reset on both sides to keep a win
// from reaching the next one. The engine member is built before SetUp and destroyed after
// TearDown, so both resets run while it exists.
class LevelWinClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreComponents();
        GameManager::Instance.Reset();
    }
    void TearDown() override { GameManager::Instance.Reset(); }
    test::TestEngine e;
};

TEST_F(LevelWinClockTest, NotesTheGameTimeOfAWinItWatched) {
    LevelWinClock clock(*e);
    GameManager* gm = e.GetScene().CreateObject("Level")->AddComponent<GameManager>();
    // A second without a win first: the clock must have seen the level not won to recognise the
    // change later. Nothing here calls the clock; it follows the engine's frames.
    e.Frames(60);
    nlohmann::json summary = {{"levelWon", false}};
    clock.WriteSummary(summary);
    EXPECT_TRUE(summary["secondsToWin"].is_null());
    // Taken before the flag is set. The clock can notice the win only in the next frame, hence the
    // tolerance of one frame of 1/60 second below.
    const double wonAt = e->Time().Time();
    gm->m_HasWon = true;
    // Half a second more, so a clock that reported the end of the run instead of the win would
    // miss the tolerance.
    e.Frames(30);
    clock.WriteSummary(summary);
    ASSERT_TRUE(summary["secondsToWin"].is_number()) << summary.dump();
    EXPECT_NEAR(summary["secondsToWin"].get<double>(), wonAt, 1.0 / 60.0 + 1e-9);

    nlohmann::json outside = {{"scene", "Start"}};
    clock.WriteSummary(outside);
    EXPECT_FALSE(outside.contains("secondsToWin")) << "only a level's summary gets the figure";
}

TEST_F(LevelWinClockTest, ALevelWonBeforeTheRunIsNotWonByIt) {
    LevelWinClock clock(*e);
    GameManager* gm = e.GetScene().CreateObject("Level")->AddComponent<GameManager>();
    gm->m_HasWon = true;  // as a best score in the save file leaves it
    // Called by hand instead of through frames. The first call already finds the level won, and
    // the second sees no change, so no time is noted even though the summary says levelWon.
    clock.LateSystems(1.0f / 60.0f, 1.0f / 60.0f);
    clock.LateSystems(1.0f / 60.0f, 1.0f / 60.0f);
    nlohmann::json summary = {{"levelWon", true}};
    clock.WriteSummary(summary);
    EXPECT_TRUE(summary["secondsToWin"].is_null());
}

}  // namespace
}  // namespace bt
