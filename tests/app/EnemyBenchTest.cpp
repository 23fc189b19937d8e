// The enemy benchmark's firing row: the real player with the shotgun keeps
// pellets in flight into a crowd that stays whole, and a pellet pool sized
// too small at level start shows as growth (the allocations a frame must not
// make) instead of passing unseen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ProgramRun.h"

namespace bt {
namespace {

// The bench runs in the program, the only place that counts allocations:
// one plain row of one enemy, short, and `args`; `before` goes ahead of the
// subcommand (the program's own options).
test::ProgramOutcome RunBench(std::vector<std::string> args, std::vector<std::string> before = {}) {
    for (const char* a : {"bench", "enemies", "--counts", "1", "--frames", "40", "--warmup", "60"}) before.push_back(a);
    before.insert(before.end(), args.begin(), args.end());
    return test::RunProgram(before);
}

// The firing row of a run with one plain row of one enemy before it.
nlohmann::json FiringRow(int enemies, int pelletPool) {
    const test::ProgramOutcome o =
        RunBench({"--fire-counts", std::to_string(enemies), "--pellet-pool", std::to_string(pelletPool)});
    EXPECT_EQ(o.code, 0) << o.err;
    nlohmann::json j = nlohmann::json::parse(o.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << o.out;
    EXPECT_TRUE(j.contains("results") && j["results"].size() == 2) << o.out;
    if (j.is_discarded() || !j.contains("results") || j["results"].size() != 2) return nlohmann::json::object();
    EXPECT_EQ(j["results"][0]["firing"], false);
    return j["results"][1];
}

TEST(EnemyBenchFiring, ThePlayerShootsIntoTheWholeCrowd) {
    const nlohmann::json r = FiringRow(60, 300);
    ASSERT_TRUE(r.contains("liveProjectilesMean")) << r.dump();
    EXPECT_EQ(r["enemies"], 60);
    EXPECT_EQ(r["firing"], true);
    // The shotgun fires every frame (6 pellets) with its ammunition refilled.
    EXPECT_NEAR(r["shotsPerSecond"].get<double>(), 60.0, 1.0);
    EXPECT_GT(r["liveProjectilesMean"].get<double>(), 10.0);
    EXPECT_GE(r["liveProjectilesMax"].get<int>(), r["liveProjectilesMean"].get<double>());
    // Pellets reach zombies, and none of them dies: the row keeps its count.
    EXPECT_GT(r["hitsPerSecond"].get<double>(), 0.0);
    EXPECT_EQ(r["enemiesAtEnd"], 60);
    EXPECT_EQ(r["projectilePoolGrowth"], 0);
    EXPECT_GT(r["crowdMedianMs"].get<double>(), 0.0);
    EXPECT_GE(r["frameMedianMs"].get<double>(), r["crowdMedianMs"].get<double>());
}

TEST(EnemyBenchFiring, AnUndersizedPelletPoolShowsAsGrowth) {
    // Five pellets cannot carry a stream of six a frame: the pool grows
    // during the measured frames, as a level's pool does.
    const nlohmann::json r = FiringRow(30, 5);
    ASSERT_TRUE(r.contains("projectilePoolGrowth")) << r.dump();
    EXPECT_GT(r["projectilePoolGrowth"].get<int64_t>(), 0);
    EXPECT_GT(r["allocationsPerFrame"].get<double>(), 0.0);
}

// A plain row without --warmup: it warms up until the horde has closed in
// and says so, and carries the reference crowds run on the same agents.
TEST(EnemyBenchRows, WarmsUpUntilTheHordeClosesInAndTimesTheReferenceCrowds) {
    const test::ProgramOutcome o =
        test::RunProgram({"bench", "enemies", "--counts", "12", "--frames", "30", "--no-firing"});
    ASSERT_EQ(o.code, 0) << o.err;
    const nlohmann::json j = nlohmann::json::parse(o.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << o.out;
    ASSERT_EQ(j["results"].size(), 1u) << o.out;
    const nlohmann::json& r = j["results"][0];
    // A dozen zombies spawned 28 to 40 m out come within 8 m of the player.
    EXPECT_EQ(r["closedIn"], "near") << r.dump();
    EXPECT_LT(r["meanDistanceM"].get<double>(), 8.0);
    EXPECT_GT(r["warmupFrames"].get<int>(), 60);
    EXPECT_GT(r["bareCrowdMedianMs"].get<double>(), 0.0);
    EXPECT_GT(r["detourCrowdMedianMs"].get<double>(), 0.0);
    // The agents taking over the crowd's results are timed apart, within the frame.
    EXPECT_GT(r["navigationAgentsMedianMs"].get<double>(), 0.0);
    EXPECT_LT(r["navigationAgentsMedianMs"].get<double>(), r["frameMedianMs"].get<double>());
    // Each frame over the median of the frames round it: the 99th percentile is not below 1.
    EXPECT_GE(r["frameP99LocalRatio"].get<double>(), 1.0);
}

TEST(EnemyBenchRows, AnExplicitWarmupIsKeptAndCountsStopAtTheLimit) {
    const test::ProgramOutcome fixed = RunBench({"--no-firing"});
    ASSERT_EQ(fixed.code, 0) << fixed.err;
    const nlohmann::json j = nlohmann::json::parse(fixed.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << fixed.out;
    EXPECT_EQ(j["results"][0]["warmupFrames"], 60);
    EXPECT_EQ(j["results"][0]["closedIn"], "fixed");
    for (const char* counts : {"8001", "0"}) {
        const test::ProgramOutcome bad = test::RunProgram({"bench", "enemies", "--counts", counts});
        EXPECT_NE(bad.code, 0) << counts;
        EXPECT_EQ(bad.out, "") << counts;
    }
}

TEST(EnemyBenchFiring, AMissingDataFolderIsOneErrorLine) {
    const test::ProgramOutcome o = RunBench({}, {"--data-root", "/nonexistent-blocktide-data"});
    EXPECT_NE(o.code, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("blocktide: ", 0), 0u) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
}

}  // namespace
}  // namespace bt
