// The wave director: wave budgets and timers, the unlock at wave N + 1, the
// early next wave below 3 value points, the infestation timer, the quotas,
// and the bounded spawn-point searches and the exhausted pool.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "EnemyTestWorld.h"

namespace bt::test {
namespace {

// Plain enemies without navigation or animation, for the counting rules.
const Template* AddPlainEnemy(EnemyWorld& w, const std::string& tag, float value) {
    // The two test kinds differ only in tag and value. With 100 health, the 1000 damage used
    // throughout these tests kills either in one hit.
    nlohmann::json j = {
        {"name", tag},
        {"tag", tag},
        {"layer", "Enemy"},
        {"components",
         {{{"type", "EnemyHealth"}, {"fields", {{"m_MaxHealth", 100}, {"m_EnemyValue", value}, {"m_OnFireInterval", 0.5}}}},
          {{"type", "EnemyMovement"}, {"fields", {{"m_chaseDistance", 5.0}, {"m_walkInterval", 0.5}, {"m_chaseInterval", 0.25}}}}}}};
    return w.E().Templates().Add(tag, j);
}

struct Kinds {
    const Template* a;
    const Template* b;
};

// The templates are registered before Director builds a pool from them, and the player and level
// services exist before the director does. Kind a is worth 1 value point and kind b 2, so tests
// that depend on which kinds were spawned check ranges rather than exact sums.
class WaveDirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(w.error, "");
        kinds.a = AddPlainEnemy(w, "Enemy Test A", 1.0f);
        kinds.b = AddPlainEnemy(w, "Enemy Test B", 2.0f);
        w.AddPlayer();
        w.AddLevelServices();
    }
    // A director with two normal kinds and spawn points 20 units out.
    EnemyManager* Director(std::function<void(EnemyManager&)> extra = {}, bool grows = true,
                           std::vector<glm::vec3> points = {{20, 0, 0}, {0, 0, 20}, {-20, 0, 0}, {0, 0, -20}}) {
        return w.AddDirector(
            points,
            [&](EnemyManager& m) {
                // Each kind gets a pool of 10 and a quota of 100, high enough that the quota stays
                // out of the way unless a test lowers it.
                m.EnemiesNormal = {EnemyInit{PoolObject{kinds.a, 10}, 100}, EnemyInit{PoolObject{kinds.b, 10}, 100}};
                m.m_maxEnemiesNumber = 100;
                m.m_startingNormalDiff = 10.0f;
                m.m_diffNormalAdd = 2.0f;
                m.m_timeToNextWave = 20.0f;
                m.m_nextWaveTimeAdd = 5.0f;
                m.m_maxTimeToNextWave = 40.0f;
                m.m_timeToGameOver = 1.0f;
                m.m_saveDistance = 10.0f;
                m.m_spawnNormalInterval = 0.1f;
                m.m_WavesToUnlock = 3.0f;
                // Runs after the defaults, so a test can override any of them.
                if (extra) extra(m);
            },
            grows);
    }
    EnemyWorld w;
    Kinds kinds{};
};

TEST_F(WaveDirectorTest, WaveTimerGrowsPerWaveAndIsClamped) {
    struct Case {
        float start, add, max;
        std::vector<float> expected;
    };
    // The first case adds 5 per wave, reaches 40 at wave 5 and is held there. The second shrinks
    // by 4 per wave: 10, 6, 2, and then -2 is clamped to 0.
    const Case cases[] = {
        {20.0f, 5.0f, 40.0f, {20, 25, 30, 35, 40, 40}},
        {10.0f, -4.0f, 40.0f, {10, 6, 2, 0, 0}},
    };
    EnemyManager* m = Director();
    for (const Case& c : cases) {
        // Both cases share one director, so the wave count has to start over for the expected
        // values to line up.
        m->m_currentWave = 0;
        m->m_timeToNextWave = c.start;
        m->m_nextWaveTimeAdd = c.add;
        m->m_maxTimeToNextWave = c.max;
        for (size_t wave = 0; wave < c.expected.size(); ++wave) {
            // Puts the director in the state of a wave that has finished spawning, so the next one
            // can be started by hand without running frames.
            m->m_spawnWave = false;
            m->SpawnNextWave(true);
            EXPECT_FLOAT_EQ(m->m_timeToNextWaveLeft, c.expected[wave]) << "wave " << wave + 1 << " add " << c.add;
            EXPECT_EQ(m->m_currentWave, static_cast<int32_t>(wave + 1));
        }
    }
}

TEST_F(WaveDirectorTest, NormalBudgetComesOnTopOfTheLivingNormalEnemies) {
    EnemyManager* m = Director();
    m->m_spawnWave = false;
    m->SpawnNextWave(true);
    EXPECT_FLOAT_EQ(m->m_currentNormalDifficulty, 10.0f);
    m->m_spawnWave = false;
    m->SpawnNextWave(false);
    // The second wave adds one step of 2 to the starting 10. No enemy is alive, so nothing else is
    // added.
    EXPECT_FLOAT_EQ(m->m_currentNormalDifficulty, 12.0f);
    // Stands in for living enemies worth 1.5 points. Wave 3 then gets 10 + 2 * 2 + 1.5 = 15.5.
    m->EnemyNormalValueSum = 1.5f;
    m->m_spawnWave = false;
    m->SpawnNextWave(false);
    EXPECT_FLOAT_EQ(m->m_currentNormalDifficulty, 15.5f);
}

TEST_F(WaveDirectorTest, LevelUnlocksWhenWaveNPlusOneStarts) {
    EnemyManager* m = Director();
    w.Frames(1);  // the level controller reads "not won"; the director shows "/3"
    ASSERT_FALSE(w.gameManager->m_HasWon);
    m->m_spawnWave = false;
    m->SpawnNextWave(true);
    // With m_WavesToUnlock at 3, starting wave 3 is not enough. The win comes only when the wave
    // after it starts.
    for (int wave = 2; wave <= 3; ++wave) {
        m->m_spawnWave = false;
        m->SpawnNextWave(false);
        EXPECT_FALSE(w.gameManager->m_HasWon) << "wave " << wave;
    }
    m->m_spawnWave = false;
    m->SpawnNextWave(false);  // wave 4
    EXPECT_EQ(m->m_currentWave, 4);
    EXPECT_TRUE(w.gameManager->m_HasWon);
}

TEST_F(WaveDirectorTest, FirstWaveNeverUnlocksEvenWithZeroWavesToUnlock) {
    EnemyManager* m = Director([](EnemyManager& d) {
        // By the N + 1 rule wave 1 would already unlock the level here, so this pins down that the
        // first wave is exempt.
        d.m_WavesToUnlock = 0.0f;
        d.m_spawnOnStart = true;
    });
    w.Frames(1);
    EXPECT_EQ(m->m_currentWave, 1);
    EXPECT_FALSE(w.gameManager->m_HasWon);
}

TEST_F(WaveDirectorTest, SpawnsUntilTheBudgetIsSpentThenWaitsForTheTimer) {
    EnemyManager* m = Director([](EnemyManager& d) { d.m_spawnOnStart = true; });
    w.Frames(120);  // 2 s: far more spawn slots than the budget needs
    EXPECT_FALSE(m->m_spawnWave);
    EXPECT_GE(m->EnemyNormalValueSum, 10.0f);
    // Enemies are worth 1 or 2 points and spawning goes on only below 10, so the last spawn starts
    // from at most 9 and ends at 10 or 11.
    EXPECT_LT(m->EnemyNormalValueSum, 12.0f);  // the last spawn crossed the budget
    EXPECT_EQ(m->m_currentWave, 1);
    EXPECT_EQ(m->m_currentEnemyNumber, w.Active("Enemy Test A") + w.Active("Enemy Test B"));
}

TEST_F(WaveDirectorTest, KillsBelowThreeValuePointsStartTheNextWaveOnlyAfterSpawningEnded) {
    EnemyManager* m = Director([](EnemyManager& d) {
        d.m_spawnOnStart = true;
        // Slow spawning keeps the wave open: 40 frames are about 0.67 s, far too short to spend 10
        // points at no more than 2 points per half second.
        d.m_spawnNormalInterval = 0.5f;
    });
    w.Frames(40);  // the wave is still spawning
    ASSERT_TRUE(m->m_spawnWave);
    std::vector<EnemyHealth*> alive;
    w.Scene().FindObjectsOfType<EnemyHealth>(alive);
    ASSERT_FALSE(alive.empty());
    // This leaves no living value at all, well below 3 points, yet the wave must not change while
    // m_spawnWave is set.
    for (EnemyHealth* e : alive) e->TakeDamage(1000.0f, nullptr);
    EXPECT_EQ(m->m_currentWave, 1) << "a wave that is still spawning is not followed early";
    // Ten seconds cover the five that ten 1-point spawns would need. Together with the first 40
    // frames they stay under the 20 s wave timer, so a later change of wave can only come from the
    // kills.
    w.Frames(600);  // spawning ends with the budget spent
    ASSERT_FALSE(m->m_spawnWave);
    ASSERT_EQ(m->m_currentWave, 1);
    alive.clear();
    w.Scene().FindObjectsOfType<EnemyHealth>(alive);
    // Kill until less than 3 value points are left: the next wave starts.
    for (EnemyHealth* e : alive) {
        // Stops at the change of wave, so that no further kills count against the new one.
        if (m->m_currentWave != 1) break;
        e->TakeDamage(1000.0f, nullptr);
        // While 3 or more points remain after a kill, the wave must stay at 1.
        if (m->EnemyNormalValueSum >= 3.0f) {
            EXPECT_EQ(m->m_currentWave, 1);
        }
    }
    EXPECT_EQ(m->m_currentWave, 2);
    EXPECT_LT(m->EnemyNormalValueSum, 3.0f + 1e-4f);
}

TEST_F(WaveDirectorTest, PlayerWhoKillsEveryEnemyOnArrivalReachesTheUnlockingWave) {
    // The wave's spawning ends once it has spawned its budget, however few of
    // its enemies are still alive; the early-wave rule then starts the next.
    EnemyManager* m = Director([](EnemyManager& d) { d.m_spawnOnStart = true; });
    std::vector<EnemyHealth*> alive;
    // Keeps the smallest timer value seen. If it stays above zero, the waves were started by kills
    // and not by the timer.
    float lowestWaveTimer = m->m_timeToNextWave;
    for (int frame = 0; frame < 600 && !w.gameManager->m_HasWon; ++frame) {
        w.Frames(1);
        alive.clear();
        w.Scene().FindObjectsOfType<EnemyHealth>(alive);
        for (EnemyHealth* e : alive) {
            // The search can return enemies killed in an earlier frame, and those are passed over.
            if (!e->m_IsDead) e->TakeDamage(1000.0f, nullptr);
        }
        lowestWaveTimer = std::min(lowestWaveTimer, m->m_timeToNextWaveLeft);
    }
    EXPECT_TRUE(w.gameManager->m_HasWon);
    EXPECT_EQ(m->m_currentWave, 4);
    EXPECT_GT(lowestWaveTimer, 0.0f) << "every wave started before its timer ran out";
    // Waves 1 to 3 have budgets of at least 10 points, and an enemy is worth at most 2, so each
    // wave needs at least 5 spawns and the three together at least 15.
    EXPECT_GE(m->SpawnedCount(), 3 * 10 / 2) << "each wave spawned its whole budget";
    EXPECT_EQ(m->m_currentEnemyNumber, 0);
}

TEST_F(WaveDirectorTest, LiveCountCountsNormalEnemiesOnlyAndNeverGoesNegative) {
    EnemyManager* m = Director([&](EnemyManager& d) {
        // The special list reuses kind b, so m_IsNormal, and not the template, tells the two
        // groups apart. The quota of 0 does not hold back SpawnSpecial.
        d.EnemiesSpecial = {EnemyInit{PoolObject{kinds.b, 10}, 0}};
        d.m_startingNormalDiff = 100.0f;
    });
    w.Frames(1);
    for (int i = 0; i < 2; ++i) m->SpawnNormal();
    for (int i = 0; i < 3; ++i) m->SpawnSpecial();
    ASSERT_EQ(m->SpawnedCount(), 5);
    EXPECT_EQ(m->m_currentEnemyNumber, 2);
    std::vector<EnemyHealth*> alive;
    w.Scene().FindObjectsOfType<EnemyHealth>(alive);
    // Specials die first: the normal enemies are still counted.
    for (EnemyHealth* e : alive) {
        if (!e->m_IsNormal) e->TakeDamage(1000.0f, nullptr);
    }
    EXPECT_EQ(m->m_currentEnemyNumber, 2);
    // The specials are already dead and are hit again here. The kill count of 5 shows that each
    // death is counted once.
    for (EnemyHealth* e : alive) e->TakeDamage(1000.0f, nullptr);
    EXPECT_EQ(m->KillCount(), 5);
    EXPECT_EQ(m->m_currentEnemyNumber, 0);
}

TEST_F(WaveDirectorTest, InfestationTimerEndsTheLevelOnceAndFreezesTheWaveTimer) {
    EnemyManager* m = Director([](EnemyManager& d) {
        d.m_spawnOnStart = true;
        d.m_maxEnemiesNumber = 3;
        d.m_timeToGameOver = 1.0f;
    });
    w.CountEvents({EVENT_TYPE::PLAYER_DEAD});
    w.Frames(30);  // three spawns at 0.1 s
    ASSERT_TRUE(m->m_isMaxEnemies);
    // Three enemies are worth at most 6 of the 10 budget points, so it was the enemy limit that
    // stopped the spawning, not a spent budget.
    EXPECT_FALSE(m->m_spawnWave);
    const float waveLeft = m->m_timeToNextWaveLeft;
    // Half a second passes with the wave timer standing still. The limit was reached during the
    // first 30 frames, so the 1 s infestation timer has not run out yet either.
    w.Frames(30);
    EXPECT_FLOAT_EQ(m->m_timeToNextWaveLeft, waveLeft);
    // Two more seconds run well past the end of the infestation timer, which gives a repeated
    // event time to show up.
    w.Frames(120);
    EXPECT_EQ(w.posted[EVENT_TYPE::PLAYER_DEAD], 1);
    // This PLAYER_DEAD carries no parameter, unlike the one PlayerHealth posts, which carries a
    // float.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(w.lastParam[EVENT_TYPE::PLAYER_DEAD]));
    EXPECT_FALSE(m->m_performSpawn);
    EXPECT_TRUE(w.gameManager->m_IsGameOver);
}

TEST_F(WaveDirectorTest, ClearingTheInfestationBelowThreePointsStopsTheTimerAndStartsAWave) {
    EnemyManager* m = Director([](EnemyManager& d) {
        d.m_spawnOnStart = true;
        d.m_maxEnemiesNumber = 3;
        // Long enough that the infestation cannot end the level during the test.
        d.m_timeToGameOver = 100.0f;
    });
    w.Frames(30);
    ASSERT_TRUE(m->m_isMaxEnemies);
    std::vector<EnemyHealth*> alive;
    w.Scene().FindObjectsOfType<EnemyHealth>(alive);
    for (EnemyHealth* e : alive) e->TakeDamage(1000.0f, nullptr);
    // Killing all three leaves 0 points, so the same deaths lift the infestation and start wave 2
    // without another frame.
    EXPECT_FALSE(m->m_isMaxEnemies);
    EXPECT_EQ(m->m_currentWave, 2);
    EXPECT_EQ(m->m_currentEnemyNumber, 0);
}

TEST_F(WaveDirectorTest, QuotasRestartWhenEveryNormalKindIsFull) {
    EnemyManager* m = Director([&](EnemyManager& d) {
        // A quota of one each means that two placed enemies fill every normal kind.
        d.EnemiesNormal = {EnemyInit{PoolObject{kinds.a, 10}, 1}, EnemyInit{PoolObject{kinds.b, 10}, 1}};
        d.m_startingNormalDiff = 100.0f;
    });
    w.Frames(1);
    int placed = 0;
    // A call that lands on the kind already at its quota places nothing, so two calls may not be
    // enough. The live count before and after shows whether a call placed an enemy.
    for (int i = 0; i < 20 && placed < 2; ++i) {
        const int before = m->m_currentEnemyNumber;
        m->SpawnNormal();
        if (m->m_currentEnemyNumber == before) {
            // A kind at its quota: nothing placed, the spawn index stays.
            continue;
        }
        ++placed;
        if (placed == 1) {
            EXPECT_EQ(m->m_enemyNormalCountArray[0] + m->m_enemyNormalCountArray[1], 1);
        }
    }
    ASSERT_EQ(placed, 2);
    EXPECT_TRUE(m->m_enemiesNormalMax);
    // The second placement fills the last quota, which sets the flag and puts both counters back
    // to 0 instead of leaving them at 1 and 1.
    EXPECT_EQ(m->m_enemyNormalCountArray, (std::vector<int32_t>{0, 0}));
    // Deaths of those enemies take the counters below zero.
    std::vector<EnemyHealth*> alive;
    w.Scene().FindObjectsOfType<EnemyHealth>(alive);
    for (EnemyHealth* e : alive) e->TakeDamage(1000.0f, nullptr);
    // Both enemies were counted before the restart, so each death takes its kind's counter from 0
    // to -1. Code that reads these counters has to cope with negative values.
    EXPECT_EQ(m->m_enemyNormalCountArray, (std::vector<int32_t>{-1, -1}));
}

TEST_F(WaveDirectorTest, NormalSpawnerSkipsTheSafeRadiusAndGivesUpWhenNoPointQualifies) {
    // Exactly at the safe distance counts as too close for the normal spawner.
    EnemyManager* m = Director({}, true, {{10, 0, 0}, {3, 0, 0}, {0, 0, 25}});
    w.Frames(1);
    m->SpawnNormal();
    ASSERT_EQ(m->m_currentEnemyNumber, 1);
    std::vector<EnemyHealth*> alive;
    w.Scene().FindObjectsOfType<EnemyHealth>(alive);
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_FLOAT_EQ(alive[0]->GetTransform().Position().z, 25.0f);

    // Every point inside the safe radius: the spawn is skipped, nothing hangs.
    w.player->GetTransform().SetPosition(glm::vec3(0, 0, 25));
    // Seen from the player's new place, the farthest point is about 27 units away, so a radius of
    // 100 rules out all three for both spawners.
    m->m_saveDistance = 100.0f;
    m->SpawnNormal();
    m->SpawnSpecial();
    EXPECT_EQ(m->m_currentEnemyNumber, 1);
    // A skipped spawn must not use up quota: the total is still the 1 from the first enemy.
    EXPECT_EQ(m->m_enemyNormalCountArray[0] + m->m_enemyNormalCountArray[1], 1);
}

TEST_F(WaveDirectorTest, SpecialSpawnerUsesOnlyPointsBetweenTheSafeRadiusAndFiftyUnits) {
    // Seen from the origin the points lie at 10, 60, 5 and 50 units. The special spawner accepts
    // both ends of its band, so 10 and 50 qualify, whereas the normal spawner refuses a point at
    // exactly 10.
    EnemyManager* m = Director(
        [&](EnemyManager& d) { d.EnemiesSpecial = {EnemyInit{PoolObject{kinds.b, 10}, 0}}; }, true,
        {{10, 0, 0}, {60, 0, 0}, {5, 0, 0}, {0, 0, 50}});
    w.Frames(1);
    std::vector<float> xs, zs;
    // Several spawns give both valid points a chance to be used.
    for (int i = 0; i < 8; ++i) m->SpawnSpecial();
    std::vector<EnemyHealth*> alive;
    w.Scene().FindObjectsOfType<EnemyHealth>(alive);
    ASSERT_EQ(alive.size(), 8u);
    bool sawSafeEdge = false, sawFarEdge = false;
    for (EnemyHealth* e : alive) {
        const glm::vec3 p = e->GetTransform().Position();
        const bool safeEdge = p == glm::vec3(10, 0, 0);
        const bool farEdge = p == glm::vec3(0, 0, 50);
        EXPECT_TRUE(safeEdge || farEdge) << p.x << "," << p.z;
        sawSafeEdge |= safeEdge;
        sawFarEdge |= farEdge;
        EXPECT_FALSE(e->m_IsNormal);
    }
    EXPECT_TRUE(sawSafeEdge && sawFarEdge);
    EXPECT_EQ(m->m_currentEnemyNumber, 0);
    // Eight enemies of 2 points each. They go into the special sum only, and the live count above
    // stays at 0.
    EXPECT_FLOAT_EQ(m->EnemySpecialvalueSum, 16.0f);

    // No point in the band: the burst slot is skipped.
    w.player->GetTransform().SetPosition(glm::vec3(500, 0, 500));
    // From here every point is more than 600 units away, beyond the 50 unit limit.
    m->SpawnSpecial();
    EXPECT_FLOAT_EQ(m->EnemySpecialvalueSum, 16.0f);
}

TEST_F(WaveDirectorTest, ExhaustedPoolCountsNoEnemy) {
    EnemyManager* m = Director(
        [&](EnemyManager& d) {
            // The pool holds 2 and may not grow, while the quota and the budget leave room for far
            // more, so only the empty pool can stop the last three of the five calls.
            d.EnemiesNormal = {EnemyInit{PoolObject{kinds.a, 2}, 100}};
            d.m_startingNormalDiff = 100.0f;
        },
        false);
    w.Frames(1);
    for (int i = 0; i < 5; ++i) m->SpawnNormal();
    EXPECT_EQ(w.Active("Enemy Test A"), 2);
    EXPECT_EQ(m->m_currentEnemyNumber, 2);
    // The failed calls must leave the quota counter, the value sum and the spawn count alone, or
    // the director would wait for enemies that do not exist.
    EXPECT_EQ(m->m_enemyNormalCountArray[0], 2);
    EXPECT_FLOAT_EQ(m->EnemyNormalValueSum, 2.0f);
    EXPECT_EQ(m->SpawnedCount(), 2);
}

TEST_F(WaveDirectorTest, SpawnedEnemiesGrowToFullSizeInOneSecond) {
    EnemyManager* m = Director();
    w.Frames(1);
    m->SpawnNormal();
    std::vector<EnemyHealth*> alive;
    w.Scene().FindObjectsOfType<EnemyHealth>(alive);
    ASSERT_EQ(alive.size(), 1u);
    const Transform& t = alive[0]->GetTransform();
    // A new enemy starts close to zero size. The bounds half a second later are wide because only
    // the rough progress matters there.
    EXPECT_LT(t.LocalScale().x, 0.1f);
    w.Frames(30);
    EXPECT_GT(t.LocalScale().x, 0.3f);
    EXPECT_LT(t.LocalScale().x, 0.7f);
    w.Frames(40);
    // After 70 frames the second is over, and the scale must be exactly 1, not just near it.
    EXPECT_EQ(t.LocalScale(), glm::vec3(1.0f));
    // It looks at the player.
    EXPECT_NEAR(glm::dot(t.Forward(), glm::normalize(-t.Position())), 1.0f, 1e-4f);
}

TEST_F(WaveDirectorTest, WaveMaximumTextShowsTheUnlockNumberUntilWon) {
    EnemyManager* m = Director();
    Text* text = w.Scene().CreateObject("Max")->AddComponent<Text>();
    m->m_waveMaxText = text;
    m->SwitchMaxWaveText(false);
    EXPECT_EQ(text->text, "/3");
    // A whole number is shown without decimals, as in "/3", while a fraction keeps its digits.
    m->m_WavesToUnlock = 2.5f;
    m->SwitchMaxWaveText(false);
    EXPECT_EQ(text->text, "/2.5");
    m->SwitchMaxWaveText(true);
    EXPECT_EQ(text->text, "");
}

// The radio chance per death: 1 in 8 x the whole normal difficulty, and
// certain with no difficulty (a fraction below one truncates to none).
TEST_F(WaveDirectorTest, RadioChanceFallsWithTheNormalDifficulty) {
    EnemyManager* m = Director();
    struct Case {
        float difficulty;
        double chance;
    };
    // The difficulty is truncated before use: 2.9 counts as 2 and gives 1 in 16, and 12.5 counts
    // as 12 and gives 1 in 96. Both 0 and 0.9 count as 0, where the answer is always yes.
    for (const Case c : {Case{0.0f, 1.0}, Case{0.9f, 1.0}, Case{1.0f, 1.0 / 8}, Case{2.9f, 1.0 / 16}, Case{12.5f, 1.0 / 96}}) {
        m->m_currentNormalDifficulty = c.difficulty;
        constexpr int DRAWS = 40000;
        int yes = 0;
        for (int i = 0; i < DRAWS; ++i) yes += m->CheckIfCanSpawnAirRaid() ? 1 : 0;
        const double p = static_cast<double>(yes) / DRAWS;
        // Five standard deviations of the count, so a right chance never fails.
        const double sigma = std::sqrt(c.chance * (1 - c.chance) / DRAWS);
        // For a chance of 1 sigma is 0, so only the tiny constant is left and every single draw
        // has to succeed.
        EXPECT_NEAR(p, c.chance, 5 * sigma + 1e-9) << "difficulty " << c.difficulty;
    }
}

}  // namespace
}  // namespace bt::test
