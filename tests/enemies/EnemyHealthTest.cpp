// Enemy health: one death per life, blast fall-off, burning ticks, the
// weapon-hit splatter window and the air raid limited to living enemies.

#include <gtest/gtest.h>

#include "EnemyTestWorld.h"
#include "host/Published.h"
#include "host/animation/Animator.h"

namespace bt::test {
namespace {

// The weapon catalogue's primary bullet, as the air raid fires it.
class FakeBullets : public Component, public IAirRaidBulletSource {
public:
    // Null until a test sets it. The getter reads it on each call, so it may be filled in after
    // the component has been created and published, as long as that happens before a raid asks for
    // it.
    const Template* bullet = nullptr;
    const Template* PrimaryBulletTemplate() const override { return bullet; }

protected:
    // Published as the weapon catalogue publishes itself.
    void OnCreate() override { Published<IAirRaidBulletSource>::Set(this); }
};

// An enemy with the zombie animator, placed at the origin and alive.
class EnemyHealthTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // world that failed to load.
        ASSERT_EQ(w.error, "");
        w.AddPlayer(glm::vec3(0, 0, 30));
        // The numbers are chosen for easy sums: health of 100, a burn tick each 0.5 s up to 2.0 s
        // on fire (four ticks), and a speed of 1.0 that a burn halves to 0.5.
        nlohmann::json j = {
            {"name", "Enemy Dummy"},
            {"tag", "Enemy Dummy"},
            {"components",
             {{{"type", "Animator"}, {"fields", {{"controller", "Zombie"}}}},
              {{"type", "EnemyHealth"},
               {"fields", {{"m_MaxHealth", 100}, {"m_EnemyValue", 2.0}, {"m_OnFireInterval", 0.5}, {"m_MaxTimeOnFire", 2.0},
                           {"m_OnFireSpeedModificator", 0.5}}}},
              {{"type", "EnemyMovement"}, {"fields", {{"m_chaseSpeed", 1.0}, {"m_walkSpeed", 0.5}}}}}},
            {"children", {{{"name", "Fire"}, {"components", {{{"type", "ParticleSystem"}}}}}}}};
        dummy = w.E().Templates().Add("Enemy Dummy", j);
        // The lambda copies the template pointer into the pool entry, so the template has to be
        // added first. Three copies cover the test that needs the most enemies at once, the air
        // raid.
        w.AddDirector({{20, 0, 0}}, [&](EnemyManager& d) { d.EnemiesNormal = {EnemyInit{PoolObject{dummy, 3}, 10}}; });
        w.CountEvents({EVENT_TYPE::ENEMY_DEAD});
        w.Frames(1);
    }
    // Brings a pooled copy to life by hand. Reset and placement come before activation, so the
    // enemy wakes with fresh state in its final place. Its value is added to the director's sum
    // because death subtracts it again: 0 + 2 - 2 = 0. A copy that died earlier may be handed out
    // again, so an old pointer can refer to the new life.
    EnemyHealth* Spawn(glm::vec3 at = glm::vec3(0.0f)) {
        SceneObject* o = w.pool->GetPooledObject(dummy);
        auto* h = o->GetComponent<EnemyHealth>();
        h->m_IsNormal = true;
        w.director->EnemyNormalValueSum += h->m_EnemyValue;
        h->ResetEnemy();
        o->GetTransform().SetPosition(at);
        o->SetActive(true);
        w.Frames(1);
        return h;
    }
    EnemyWorld w;
    const Template* dummy = nullptr;
};

TEST_F(EnemyHealthTest, SeveralLethalHitsInOneFramePostOneDeath) {
    EnemyHealth* e = Spawn();
    e->TakeDamage(80.0f, nullptr);
    // 100 - 80 leaves 20, so the first hit must not kill. The second one does, and the two after
    // it strike an enemy that is already dead.
    EXPECT_EQ(w.posted[EVENT_TYPE::ENEMY_DEAD], 0);
    e->TakeDamage(80.0f, nullptr);
    e->TakeDamage(80.0f, nullptr);
    w.shooting->damage = 500.0f;
    e->OnDamage();
    EXPECT_EQ(w.posted[EVENT_TYPE::ENEMY_DEAD], 1);
    EXPECT_EQ(w.lastSender[EVENT_TYPE::ENEMY_DEAD], e);
    EXPECT_FLOAT_EQ(std::get<float>(w.lastParam[EVENT_TYPE::ENEMY_DEAD]), 2.0f);
    EXPECT_FLOAT_EQ(w.director->EnemyNormalValueSum, 0.0f);  // subtracted once
    EXPECT_TRUE(e->m_IsDead);
    EXPECT_FALSE(e->Owner()->ActiveSelf());
}

TEST_F(EnemyHealthTest, DeathListenersStillSeeTheEnemyInPlace) {
    EnemyHealth* e = Spawn(glm::vec3(3, 0, 4));
    bool sawActive = false;
    glm::vec3 seenAt(0.0f);
    // The notification is delivered inside TakeDamage, as no frame runs before the checks.
    // Listeners must therefore find the enemy active, in place and not yet marked dead, because
    // they may read its position.
    w.bus->AddListener(EVENT_TYPE::ENEMY_DEAD, OnEvent(w.bus, [&](EVENT_TYPE, Component* s, const EventParam&) {
        sawActive = s->Owner()->ActiveInHierarchy() && !static_cast<EnemyHealth*>(s)->m_IsDead;
        seenAt = s->GetTransform().Position();
    }));
    e->TakeDamage(1000.0f, nullptr);
    EXPECT_TRUE(sawActive);
    EXPECT_EQ(seenAt, glm::vec3(3, 0, 4));
}

TEST_F(EnemyHealthTest, BlastDamageFallsOffWithDistance) {
    FakeBlast* blast = w.Scene().CreateObject("Rocket")->AddComponent<FakeBlast>();
    blast->radius = 5.0f;
    w.shooting->weaponDamage = 40.0f;
    struct Case {
        float distance;
        float healthAfter;
        bool flinch;
    };
    // The fall-off is linear, 40 x (1 - distance / 5): 40 at the centre leaves 60, 20 at half the
    // radius leaves 80, and 0 at the edge leaves 100. At 7 the formula would give -16, so the last
    // case checks that a far blast does not heal.
    const Case cases[] = {{0.0f, 60.0f, true}, {2.5f, 80.0f, true}, {5.0f, 100.0f, false}, {7.0f, 100.0f, false}};
    for (const Case& c : cases) {
        EnemyHealth* e = Spawn();
        auto* anim = e->Owner()->GetComponent<Animator>();
        // The copy is reused from case to case. Clearing the trigger makes sure a flinch seen
        // below comes from this blast.
        anim->ResetTrigger("TakeDamage_t");
        w.bus->PostNotification(EVENT_TYPE::ENEMY_IN_BLAST_RADIUS, blast, glm::vec3(c.distance, 0, 0));
        EXPECT_FLOAT_EQ(e->Health(), c.healthAfter) << "distance " << c.distance;
        EXPECT_EQ(anim->GetBool("TakeDamage_t"), c.flinch) << "distance " << c.distance;
        // Sends the enemy back to the pool, so that the next blast meets one living enemy with
        // full health.
        e->TakeDamage(1000.0f, nullptr);
    }
}

TEST_F(EnemyHealthTest, KillingBlastDoesNotFlinchAndDeadEnemiesDoNotDieTwice) {
    FakeBlast* blast = w.Scene().CreateObject("Rocket")->AddComponent<FakeBlast>();
    w.shooting->weaponDamage = 500.0f;
    EnemyHealth* e = Spawn();
    auto* anim = e->Owner()->GetComponent<Animator>();
    w.bus->PostNotification(EVENT_TYPE::ENEMY_IN_BLAST_RADIUS, blast, glm::vec3(0.0f));
    EXPECT_FALSE(anim->GetBool("TakeDamage_t"));
    EXPECT_EQ(w.posted[EVENT_TYPE::ENEMY_DEAD], 1);
    // The same blast reaches the copy after its death. The count must stay at 1, or one life would
    // be paid for twice.
    w.bus->PostNotification(EVENT_TYPE::ENEMY_IN_BLAST_RADIUS, blast, glm::vec3(0.0f));
    EXPECT_EQ(w.posted[EVENT_TYPE::ENEMY_DEAD], 1);
}

TEST_F(EnemyHealthTest, FireBurnsInFourTicksAndRestoresTheSpeedOneIntervalLater) {
    w.shooting->type = WEAPON_TYPE::FLAME_THROWER;
    w.shooting->damage = 10.0f;
    EnemyHealth* e = Spawn();
    auto* anim = e->Owner()->GetComponent<Animator>();
    // The hit lights the enemy and deals the first tick within the call, so the checks below need
    // no frame.
    e->RaiseParticleHit(*w.player);
    EXPECT_TRUE(e->m_IsOnFire);
    EXPECT_TRUE(e->m_FireEffectObj->ActiveSelf());
    EXPECT_FLOAT_EQ(e->Health(), 95.0f);  // first tick at once: 10 x 0.5
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed_f"), 0.5f);
    e->RaiseParticleHit(*w.player);  // a burning enemy is not lit again
    EXPECT_FLOAT_EQ(e->Health(), 95.0f);
    w.Frames(95);  // to 1.6 s: ticks at 0, 0.5, 1.0, 1.5
    EXPECT_FLOAT_EQ(e->Health(), 80.0f);
    // The fourth tick at 1.5 s uses up the 2.0 s on fire and puts the flames out, but the slowdown
    // lasts one more interval, until 2.0 s.
    EXPECT_FALSE(e->m_IsOnFire);
    EXPECT_FALSE(e->m_FireEffectObj->ActiveSelf());
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed_f"), 0.5f);
    // 95 + 30 frames are about 2.08 s, just past the moment the speed comes back. Health staying
    // at 80 shows there is no fifth tick.
    w.Frames(30);
    EXPECT_FLOAT_EQ(e->Health(), 80.0f);
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed_f"), 1.0f);
}

TEST_F(EnemyHealthTest, OnlyTheFlamethrowerIgnites) {
    w.shooting->type = WEAPON_TYPE::PISTOL;
    EnemyHealth* e = Spawn();
    e->RaiseParticleHit(*w.player);
    EXPECT_FALSE(e->m_IsOnFire);
    EXPECT_FLOAT_EQ(e->Health(), 100.0f);
}

TEST_F(EnemyHealthTest, DeathWhileBurningLeavesNoFireForTheNextLife) {
    w.shooting->type = WEAPON_TYPE::FLAME_THROWER;
    EnemyHealth* e = Spawn();
    e->RaiseParticleHit(*w.player);
    // 40 frames are about 0.67 s, enough for the ticks at 0 and 0.5 s. Each adds 0.5 to the time
    // on fire, which gives the 1.0 checked at the end.
    w.Frames(40);
    e->TakeDamage(1000.0f, nullptr);
    EXPECT_FALSE(e->m_FireEffectObj->ActiveSelf());
    EnemyHealth* again = Spawn();
    // The checks below mean something only if the pool hands back the very copy that burned.
    ASSERT_EQ(again, e);
    EXPECT_FALSE(again->m_IsOnFire);
    EXPECT_FALSE(again->m_FireEffectObj->ActiveSelf());
    EXPECT_FLOAT_EQ(again->m_timeOnFire, 1.0f);  // kept from the last fire
}

TEST_F(EnemyHealthTest, AirRaidIsForLivingEnemiesOnly) {
    auto* bullets = w.Scene().CreateObject("Weapons")->AddComponent<FakeBullets>();
    bullets->bullet = w.E().Templates().Add("Test Bullet", nlohmann::json{{"name", "Test Bullet"}, {"tag", "Test Bullet"}});
    EnemyHealth* living = Spawn(glm::vec3(5, 0, 0));
    EnemyHealth* dead = Spawn();
    EnemyHealth* diesSoon = Spawn(glm::vec3(-5, 0, 0));
    dead->TakeDamage(1000.0f, nullptr);
    // The three enemies cover both ways to miss the raid: one is dead before the call, one dies
    // between the call and its shot, and one lives through it.
    w.bus->PostNotification(EVENT_TYPE::ON_RADIO_COLLECTED, w.bus);
    EXPECT_FALSE(dead->IsInvoking()) << "an enemy waiting in the pool schedules no shot";
    EXPECT_TRUE(living->IsInvoking());
    EXPECT_TRUE(diesSoon->IsInvoking());
    diesSoon->TakeDamage(1000.0f, nullptr);
    w.Frames(100);  // every shot is due within 1.5 s
    std::vector<SceneObject*> shots;
    w.Scene().FindObjectsWithTag("Test Bullet", shots);
    // Fatal, because the next lines index the first shot. The bullet template has no components,
    // so the shot still lies where it was created.
    ASSERT_EQ(shots.size(), 1u) << "one shot, at the one enemy still alive";
    const glm::vec3 start = shots[0]->GetTransform().Position();
    EXPECT_EQ(start, glm::vec3(5, 0, 0) + glm::vec3(15, 30, 0));
    // The dot product of two unit vectors is 1 when they point the same way: the shot starts 15 to
    // the side and 30 above the enemy and must face straight back along that offset.
    EXPECT_NEAR(glm::dot(shots[0]->GetTransform().Forward(), glm::normalize(glm::vec3(-15, -30, 0))), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace bt::test
