// The hit flash: a surviving enemy's body glows on every kind of damage and
// fades back to each part's own glow over the flash time in game time, the
// renderers' colour and alpha (the obstruction fader's) are never touched,
// and a copy reused from the pool comes back unflashed. Every shipped enemy
// kind carries a flash over all of its parts.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EnemyTestWorld.h"
#include "enemies/HitFlash.h"
#include "host/render/MeshRenderer.h"

namespace bt::test {
namespace {

constexpr float FLASH_TIME = 0.2f;
const glm::vec4 FLASH_COLOR(1.0f, 0.2f, 0.1f, 0.8f);
// The Head part has a glow of its own that the flash must give back.
const glm::vec4 HEAD_GLOW(0.0f, 0.0f, 1.0f, 0.25f);

class HitFlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(w.error, "");
        w.AddPlayer(glm::vec3(0, 0, 30));
        auto part = [](const char* name, nlohmann::json fields) {
            return nlohmann::json{{"name", name}, {"components", {{{"type", "MeshRenderer"}, {"fields", fields}}}}};
        };
        nlohmann::json j = {
            {"name", "Enemy Flashy"},
            {"tag", "Enemy Flashy"},
            {"components",
             {{{"type", "Animator"}, {"fields", {{"controller", "Zombie"}}}},
              {{"type", "EnemyHealth"},
               {"fields", {{"m_MaxHealth", 100}, {"m_EnemyValue", 1.0}, {"m_OnFireInterval", 0.5}, {"m_MaxTimeOnFire", 2.0},
                           {"m_OnFireSpeedModificator", 0.5}}}},
              {{"type", "EnemyMovement"}, {"fields", {{"m_chaseSpeed", 1.0}, {"m_walkSpeed", 0.5}}}},
              {{"type", "HitFlash"},
               {"fields",
                {{"m_flashColor", {FLASH_COLOR.r, FLASH_COLOR.g, FLASH_COLOR.b, FLASH_COLOR.a}}, {"m_flashTime", FLASH_TIME}}}}}},
            {"children",
             {part("Torso", {{"mesh", "zombie_torso"}, {"color", {0.5, 0.6, 0.7, 1.0}}}),
              part("Head", {{"mesh", "zombie_head"}, {"glow", {HEAD_GLOW.r, HEAD_GLOW.g, HEAD_GLOW.b, HEAD_GLOW.a}}}),
              {{"name", "Fire"}, {"components", {{{"type", "ParticleSystem"}}}}}}}};
        flashy = w.E().Templates().Add("Enemy Flashy", j);
        // One copy and no growing: every spawn reuses the same enemy.
        w.AddDirector({{20, 0, 0}}, [&](EnemyManager& d) { d.EnemiesNormal = {EnemyInit{PoolObject{flashy, 1}, 10}}; },
                      false);
        w.Frames(1);
    }

    EnemyHealth* Spawn() {
        SceneObject* o = w.pool->GetPooledObject(flashy);
        if (o == nullptr) return nullptr;
        auto* h = o->GetComponent<EnemyHealth>();
        h->m_IsNormal = true;
        w.director->EnemyNormalValueSum += h->m_EnemyValue;
        h->ResetEnemy();
        o->GetTransform().SetPosition(glm::vec3(0.0f));
        o->SetActive(true);
        w.Frames(1);
        return h;
    }
    static std::vector<MeshRenderer*> Parts(const EnemyHealth* e) {
        std::vector<MeshRenderer*> out;
        e->Owner()->GetComponentsInChildren<MeshRenderer>(out, true);
        return out;
    }
    static glm::vec4 OwnGlow(const MeshRenderer* r) {
        return r->Owner()->Name() == "Head" ? HEAD_GLOW : glm::vec4(0.0f);
    }
    // Every part shows its own glow: no flash is left anywhere.
    static void ExpectUnflashed(const EnemyHealth* e) {
        for (const MeshRenderer* r : Parts(e)) {
            EXPECT_EQ(r->Glow(), OwnGlow(r)) << r->Owner()->Name();
        }
    }
    static void ExpectFullFlash(const EnemyHealth* e) {
        for (const MeshRenderer* r : Parts(e)) {
            EXPECT_EQ(r->Glow(), FLASH_COLOR) << r->Owner()->Name();
        }
    }

    EnemyWorld w;
    const Template* flashy = nullptr;
};

TEST_F(HitFlashTest, AHitFlashesEveryPartThenFadesBackToItsOwnGlowWithoutTouchingColourOrAlpha) {
    EnemyHealth* e = Spawn();
    ASSERT_NE(e, nullptr);
    auto* flash = e->GetComponent<HitFlash>();
    ASSERT_NE(flash, nullptr);
    const std::vector<MeshRenderer*> parts = Parts(e);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(flash->RendererCount(), parts.size());
    ExpectUnflashed(e);

    // The obstruction fader has half faded the torso.
    parts[0]->SetAlpha(0.5f);
    const glm::vec4 torso = parts[0]->Color();
    const glm::vec4 head = parts[1]->Color();

    w.shooting->damage = 10.0f;
    e->OnDamage();
    ASSERT_FALSE(e->m_IsDead);
    EXPECT_TRUE(flash->IsFlashing());
    ExpectFullFlash(e);
    EXPECT_EQ(parts[0]->Color(), torso);
    EXPECT_EQ(parts[1]->Color(), head);

    // Half way through the flash it is fading, not gone; the fader moves the
    // alpha meanwhile and the flash leaves that alone.
    w.Frames(6);  // 0.1 s of game time
    parts[0]->SetAlpha(0.3f);
    for (const MeshRenderer* r : parts) {
        EXPECT_GT(r->Glow().a, OwnGlow(r).a) << r->Owner()->Name();
        EXPECT_LT(r->Glow().a, FLASH_COLOR.a) << r->Owner()->Name();
    }
    EXPECT_TRUE(flash->IsFlashing());

    w.Frames(7);  // past 0.2 s
    EXPECT_FALSE(flash->IsFlashing());
    ExpectUnflashed(e);
    EXPECT_FLOAT_EQ(parts[0]->Color().a, 0.3f);
    EXPECT_EQ(glm::vec3(parts[0]->Color()), glm::vec3(torso));
    EXPECT_EQ(parts[1]->Color(), head);

    // A second hit flashes again from full strength.
    e->OnDamage();
    ExpectFullFlash(e);
}

TEST_F(HitFlashTest, TheFlashRunsOnGameTime) {
    EnemyHealth* e = Spawn();
    ASSERT_NE(e, nullptr);
    auto* flash = e->GetComponent<HitFlash>();
    // Slow motion at half speed: 0.2 s of game time take 0.4 s of real time.
    w.E().Time().SetTimeScale(0.5f);
    e->TakeDamage(1.0f, nullptr);
    w.Frames(18);  // 0.3 s real, 0.15 s game
    EXPECT_TRUE(flash->IsFlashing());
    w.Frames(7);  // past 0.4 s real
    EXPECT_FALSE(flash->IsFlashing());
    ExpectUnflashed(e);
}

TEST_F(HitFlashTest, EveryWayOfBeingHurtFlashesASurvivorAndHarmlessOnesDoNot) {
    struct Case {
        const char* name;
        std::function<void(EnemyWorld&, EnemyHealth&)> hurt;
        bool flashes;
    };
    const std::vector<Case> cases = {
        {"weapon hit", [](EnemyWorld& t, EnemyHealth& e) { t.shooting->damage = 10.0f; e.OnDamage(); }, true},
        {"plain damage", [](EnemyWorld&, EnemyHealth& e) { e.TakeDamage(5.0f, nullptr); }, true},
        {"blast inside the radius",
         [](EnemyWorld& t, EnemyHealth& e) {
             FakeBlast* blast = t.Scene().CreateObject("Rocket")->AddComponent<FakeBlast>();
             t.shooting->weaponDamage = 20.0f;
             e.OnExplosion(glm::vec3(1, 0, 0), blast);
         },
         true},
        {"burn tick",
         [](EnemyWorld& t, EnemyHealth& e) {
             t.shooting->damage = 4.0f;
             e.StartRoutine(e.OnFireCO());
         },
         true},
        {"blast at the radius",
         [](EnemyWorld& t, EnemyHealth& e) {
             FakeBlast* blast = t.Scene().CreateObject("Rocket")->AddComponent<FakeBlast>();
             e.OnExplosion(glm::vec3(blast->radius, 0, 0), blast);
         },
         false},
        {"no damage", [](EnemyWorld&, EnemyHealth& e) { e.TakeDamage(0.0f, nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyHealth* e = Spawn();
        ASSERT_NE(e, nullptr);
        c.hurt(w, *e);
        ASSERT_FALSE(e->m_IsDead);
        EXPECT_EQ(e->GetComponent<HitFlash>()->IsFlashing(), c.flashes);
        if (c.flashes) {
            ExpectFullFlash(e);
        } else {
            ExpectUnflashed(e);
        }
        e->TakeDamage(1000.0f, nullptr);  // back to the pool for the next case
        ASSERT_TRUE(e->m_IsDead);
    }
}

TEST_F(HitFlashTest, AnEnemyKilledMidFlashComesBackFromThePoolUnflashed) {
    EnemyHealth* e = Spawn();
    ASSERT_NE(e, nullptr);
    e->TakeDamage(50.0f, nullptr);
    ASSERT_TRUE(e->GetComponent<HitFlash>()->IsFlashing());
    e->TakeDamage(60.0f, nullptr);  // lethal, still inside the flash
    ASSERT_TRUE(e->m_IsDead);
    ASSERT_FALSE(e->Owner()->ActiveSelf());

    EnemyHealth* again = Spawn();
    ASSERT_EQ(again, e);  // the same copy, reused
    EXPECT_FALSE(again->GetComponent<HitFlash>()->IsFlashing());
    ExpectUnflashed(again);
    w.Frames(3);
    ExpectUnflashed(again);
}

// The fade runs only while a flash lasts; a hit inside a flash starts it over
// from full strength with one fade (not a second one running alongside,
// which would end it early), and a flash given while the component is
// disabled fades once it is enabled again.
TEST_F(HitFlashTest, AHitInsideAFlashStartsItOverAndAFlashGivenWhileDisabledStillFades) {
    EnemyHealth* e = Spawn();
    ASSERT_NE(e, nullptr);
    auto* flash = e->GetComponent<HitFlash>();
    e->TakeDamage(1.0f, nullptr);
    w.Frames(9);  // 0.15 s of 0.2
    ASSERT_TRUE(flash->IsFlashing());
    e->TakeDamage(1.0f, nullptr);
    ExpectFullFlash(e);
    w.Frames(10);  // 0.167 s since the second hit: one fade still runs
    EXPECT_TRUE(flash->IsFlashing());
    for (const MeshRenderer* r : Parts(e)) EXPECT_NE(r->Glow(), OwnGlow(r)) << r->Owner()->Name();
    w.Frames(3);
    EXPECT_FALSE(flash->IsFlashing());
    ExpectUnflashed(e);

    flash->SetEnabled(false);
    flash->Flash();
    ExpectFullFlash(e);
    w.Frames(20);
    EXPECT_TRUE(flash->IsFlashing()) << "a disabled flash does not fade";
    flash->SetEnabled(true);
    w.Frames(13);
    EXPECT_FALSE(flash->IsFlashing());
    ExpectUnflashed(e);
}

TEST_F(HitFlashTest, EveryShippedEnemyKindFlashesAllOfItsParts) {
    int kinds = 0;
    for (const std::string& name : w.E().Templates().Names()) {
        const Template* t = w.E().Templates().Find(name);
        if (t == flashy || t->Tag().rfind("Enemy ", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++kinds;
        SceneObject* o = w.Scene().Instantiate(*t, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        ASSERT_NE(o, nullptr);
        auto* flash = o->GetComponent<HitFlash>();
        ASSERT_NE(flash, nullptr);
        std::vector<MeshRenderer*> parts;
        o->GetComponentsInChildren<MeshRenderer>(parts, true);
        EXPECT_GT(parts.size(), 0u);
        EXPECT_EQ(flash->RendererCount(), parts.size());
        EXPECT_GT(flash->m_flashTime, 0.0f);
        EXPECT_GT(flash->m_flashColor.a, 0.0f);
    }
    EXPECT_GE(kinds, 5);  // walker, runner, fatty, brute, screamer
}

}  // namespace
}  // namespace bt::test
