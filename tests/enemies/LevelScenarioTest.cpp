// A minimal level run headless: the real enemy templates and the Downtown 1
// wave tuning, a navmesh over flat ground, a player standing still. Zombies
// come in waves, chase the player and strike it dead; the same seed gives the
// same run.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "EnemyTestWorld.h"

namespace bt::test {
namespace {

nlohmann::json LevelData(const std::string& world, int level) {
    std::ifstream in(DataDir() / "levels" / (world + ".json"));
    std::stringstream ss;
    ss << in.rdbuf();
    // Parses without exceptions and allows comments in the level files.
    const nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false, true);
    for (const auto& l : doc["levels"]) {
        if (l["level"] == level) return l;
    }
    // A null value, which the caller tells from a found level with is_object().
    return {};
}

struct RunResult {
    nlohmann::json summary;
    int frames = 0;
};

// Each call builds its own world, so two runs share no scene, pool or counters.
RunResult RunLevel(uint64_t seed, int maxFrames) {
    EnemyWorld w(seed);
    EXPECT_EQ(w.error, "");
    const nlohmann::json level = LevelData("Downtown", 1);
    EXPECT_TRUE(level.is_object());
    w.AddGroundAndPlayer(60.0f);
    w.AddLevelServices();
    std::vector<glm::vec3> points;
    for (const auto& p : level["spawnPoints"]) points.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    BindContext ctx;
    ctx.findTemplate = [&w](std::string_view n) { return w.E().Templates().Find(n); };
    // Object names resolve to nothing here; only template names are looked up.
    ctx.findObject = [](std::string_view) -> SceneObject* { return nullptr; };
    const ClassInfo* director = ComponentRegistry::Global().Find("EnemyManager");
    const ClassInfo* drops = ComponentRegistry::Global().Find("PowerUpManagerEnemy");
    std::string err;
    // Binding happens inside configure, before the director's creation step, so the level's tuning
    // is in place when it wakes.
    w.AddDirector(points, [&](EnemyManager& m) { err = BindFields(&m, director->fields, level["EnemyManager"], ctx); });
    EXPECT_EQ(err, "");
    err = BindFields(w.dropManager, drops->fields, level["PowerUpManagerEnemy"], ctx);
    EXPECT_EQ(err, "");
    // The drop manager was created with an empty list and bound afterwards, so its pool entries
    // are rebuilt by hand from the bound power-ups, before the first frame.
    w.dropManager->m_polledObjList.clear();
    for (const PowerUp& p : w.dropManager->m_powerUpList) w.dropManager->m_polledObjList.push_back(PoolObject{p.powerUp, p.poolCount});
    w.CountEvents({EVENT_TYPE::PLAYER_DEAD});
    RunResult r;
    // Counts the frames run up to and including the one with the death. A result equal to
    // maxFrames means the player was still alive then.
    for (r.frames = 0; r.frames < maxFrames && w.posted[EVENT_TYPE::PLAYER_DEAD] == 0; ++r.frames) w.Frames(1);
    w.Frames(120);  // the lose sequence's slow motion
    WriteEnemySummary(w.E(), r.summary);
    WritePlayerSummary(w.E(), r.summary);
    r.summary["deathFrame"] = r.frames;
    // The cast gives null for another kind of sender and also when no death was posted, so both
    // read as false.
    r.summary["byPlayer"] = dynamic_cast<PlayerHealth*>(w.lastSender[EVENT_TYPE::PLAYER_DEAD]) != nullptr;
    return r;
}

TEST(LevelScenarioTest, ZombiesChaseAndKillAPlayerStandingStillTheSameWayEveryRun) {
    // 7200 frames are two minutes at 60 a second, an upper limit for the kill.
    const RunResult a = RunLevel(1, 7200);
    EXPECT_LT(a.frames, 7200) << a.summary.dump();
    EXPECT_EQ(a.summary["outcome"], "lost") << a.summary.dump();
    EXPECT_TRUE(a.summary["byPlayer"].get<bool>()) << "struck dead, not the infestation timer";
    EXPECT_TRUE(a.summary["playerDead"].get<bool>());
    EXPECT_FLOAT_EQ(a.summary["playerHealth"].get<float>(), 0.0f);
    EXPECT_GE(a.summary["enemiesSpawned"].get<int>(), 3);
    EXPECT_GE(a.summary["wave"].get<int>(), 1);
    const RunResult b = RunLevel(1, 7200);
    // The dump includes the death frame, so even a run that ends one frame later fails the
    // comparison.
    EXPECT_EQ(a.summary.dump(), b.summary.dump());
}

}  // namespace
}  // namespace bt::test
