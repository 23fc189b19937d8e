// Cosmetic randomness (particles, lightning jitter, shakes) draws from its own
// streams: adding a spark never changes a gameplay draw of the seed.

#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "host/Random.h"
#include "host/TestEngine.h"
#include "host/particles/LineEffect.h"
#include "host/particles/ParticleSimulation.h"
#include "host/particles/ParticleSystem.h"
#include "host/tween/Tween.h"

namespace bt {
namespace {

// Stands in for the level's gameplay draws: a spawn point and a drop roll
// from the gameplay stream every frame.
class GameplayDraws : public Component {
public:
    static void Reflect(Fields<GameplayDraws>&) {}
    std::vector<int32_t> spawns;
    std::vector<float> rolls;

protected:
    void OnFrame() override {
        Random& rng = GetScene().GetEngine().Rng();
        spawns.push_back(rng.Range(0, 1000));
        rolls.push_back(rng.Range(0.0f, 100.0f));
    }
};

// A small level: gameplay draws beside a burning barrel's sparks, a bolt of
// lightning and a shaking camera rig, all of one seed.
struct Level {
    test::TestEngine engine{7};
    ParticleSimulation particles{*engine};
    TweenSystem tweens{*engine};
    GameplayDraws* draws = nullptr;
    SceneObject* rig = nullptr;
    ParticleSystem* extraSparks = nullptr;  // the cases' own additions
    SceneObject* crate = nullptr;

    Level() {
        Scene& s = engine.GetScene();
        draws = s.CreateObject("WaveDirector")->AddComponent<GameplayDraws>();
        auto* sparks = s.CreateObject("Barrel")->AddComponent<ParticleSystem>();
        sparks->rateOverTime = 120.0f;
        sparks->startLifetime = {0.2f, 0.5f};
        SceneObject* tower = s.CreateObject("Tower");
        tower->GetTransform().SetPosition({0, 8, 0});
        s.CreateObject("Bolt")->AddComponent<LineEffect>()->SetEnd(tower);
        rig = s.CreateObject("Camera Rig");
    }
    void Shake(SceneObject& o) {
        ASSERT_TRUE(Tween::ShakePosition(o, Tween::Hash("amount", glm::vec3(0.4f), "time", 0.5f)));
    }
};

// What a run leaves of the gameplay stream: its draws and where it stands.
struct GameplayRecord {
    std::vector<int32_t> spawns;
    std::vector<float> rolls;
    uint64_t next = 0;
};

GameplayRecord RunLevel(const std::function<void(Level&, int frame)>& extra) {
    constexpr int FRAMES = 240;
    Level level;  // one engine at a time: gone when the run ends
    for (int f = 0; f < FRAMES; ++f) {
        if (f % 40 == 0) level.Shake(*level.rig);
        if (extra) extra(level, f);
        level.engine.Frames(1);
    }
    return {level.draws->spawns, level.draws->rolls, level.engine->Rng().NextU64()};
}

TEST(CosmeticStreamTest, ExtraCosmeticDrawsLeaveTheGameplayStreamAlone) {
    ComponentRegistry::Global().Register<GameplayDraws>("GameplayDraws");
    const GameplayRecord baseline = RunLevel({});
    ASSERT_EQ(baseline.spawns.size(), 240u);

    const struct {
        const char* name;
        std::function<void(Level&, int frame)> extra;
    } cases[] = {
        {"a burst of sparks every frame",
         [](Level& l, int frame) {
             if (frame == 0) {
                 l.extraSparks = l.engine.GetScene().CreateObject("Extra Sparks")->AddComponent<ParticleSystem>();
                 l.extraSparks->rateOverTime = 0.0f;
             }
             l.extraSparks->Emit(5);
         }},
        {"a second bolt of lightning",
         [](Level& l, int frame) {
             if (frame != 0) return;
             SceneObject* end = l.engine.GetScene().CreateObject("Extra End");
             end->GetTransform().SetPosition({3, 4, 0});
             l.engine.GetScene().CreateObject("Extra Bolt")->AddComponent<LineEffect>()->SetEnd(end);
         }},
        {"a shake of another object",
         [](Level& l, int frame) {
             if (frame == 0) l.crate = l.engine.GetScene().CreateObject("Crate");
             if (frame % 30 == 0) l.Shake(*l.crate);
         }},
        {"a draw from every cosmetic stream every frame",
         [](Level& l, int) {
             for (CosmeticStream s : {CosmeticStream::PARTICLES, CosmeticStream::TWEENS, CosmeticStream::SOUND,
                                      CosmeticStream::DRESSING}) {
                 l.engine->CosmeticRng(s).NextU64();
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameplayRecord run = RunLevel(c.extra);
        EXPECT_EQ(run.spawns, baseline.spawns);
        EXPECT_EQ(run.rolls, baseline.rolls);
        EXPECT_EQ(run.next, baseline.next) << "the gameplay stream stands where it did";
    }
}

TEST(CosmeticStreamTest, CosmeticStreamsFollowTheSeed) {
    // The same seed shows the same sparks; another seed other sparks.
    const auto sparks = [](uint64_t seed) {
        test::TestEngine engine(seed);
        ParticleSimulation simulation{*engine};
        auto* ps = engine.GetScene().CreateObject("Sparks")->AddComponent<ParticleSystem>();
        ps->rateOverTime = 0.0f;
        ps->startSpeed = {1.0f, 5.0f};
        ps->Emit(8);
        std::vector<float> speeds;
        for (const Particle& p : ps->Particles()) speeds.push_back(glm::length(p.velocity));
        return speeds;
    };
    const std::vector<float> a = sparks(3);
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(sparks(3), a);
    EXPECT_NE(sparks(4), a);
}

}  // namespace
}  // namespace bt
