// Projectiles: bullets land on their target at any frame rate and end in
// empty space, the sniper round pierces a line of enemies and stops at the
// wall, a rocket that hits a wall still blasts the enemies near it, and the
// electric gun strikes one enemy per bolt and charges nothing for a miss.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "WeaponTestWorld.h"
#include "host/particles/LineEffect.h"
#include "weapons/ElectricGun.h"
#include "weapons/RocketDamage.h"

namespace bt::test {
namespace {

// A world whose player holds fire (aim at rest), so only the shots a test
// fires leave the muzzle.
struct Armed {
    explicit Armed(const Loadout& l) : world(l) {
        world.HoldFire(true);
        world.Start();
    }
    // Fires one shot of the weapon in hand along +z, due now.
    void Fire(void (PlayerShooting::*routine)()) {
        world.shooting->m_dir = glm::vec3(0, 0, 1);
        world.shooting->timeToShoot = 10.0f;
        (world.shooting->*routine)();
    }
    glm::vec3 Muzzle() { return world.shooting->m_Weapon->BarrelEnd->GetTransform().Position(); }
    WeaponWorld world;
};

class BulletArrival : public ::testing::TestWithParam<float> {};

TEST_P(BulletArrival, AShotLandsOnceWhateverTheFrameRate) {
    const float fps = GetParam();
    Armed a(Loadout{"", "M16", ""});
    // Close enough that a 10 fps step (9 units) jumps over the target.
    EnemyHealth* enemy = a.world.AddEnemy(glm::vec3(a.Muzzle().x, 0, 5.4f));
    a.world.Frames(3);  // the physics steps place the new bodies
    const float damage = a.world.shooting->m_Weapon->Damage;
    a.Fire(&PlayerShooting::ShootBasic);
    ASSERT_EQ(a.world.ActiveBullets().size(), 1u);
    Bullet* b = a.world.ActiveBullets()[0];
    EXPECT_NE(b->m_target, glm::vec3(0.0f));
    EXPECT_EQ(b->m_enemy.Get(), enemy);
    a.world.Frames(static_cast<int>(fps), 1.0f / fps);
    EXPECT_FLOAT_EQ(enemy->Health(), 1000.0f - damage);
    EXPECT_FALSE(b->Owner()->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(FrameRates, BulletArrival, ::testing::Values(60.0f, 10.0f, 4.0f));

TEST(BulletFlight, AShotIntoEmptySpaceEndsAtTheRaysLengthOrItsLifetime) {
    Armed a(Loadout{"", "M16", ""});
    a.Fire(&PlayerShooting::ShootBasic);
    ASSERT_EQ(a.world.ActiveBullets().size(), 1u);
    Bullet* b = a.world.ActiveBullets()[0];
    EXPECT_EQ(b->m_target, glm::vec3(0.0f));
    const glm::vec3 start = b->GetTransform().Position();
    // 90 units per second: past 100 units within 1.2 s.
    a.world.Frames(72);
    EXPECT_FALSE(b->Owner()->ActiveSelf());
    EXPECT_GE(b->Travelled(), Bullet::RAY_LENGTH);
    EXPECT_LT(glm::distance(b->GetTransform().Position(), start), Bullet::RAY_LENGTH + 2.0f);
    // Back in its pool: the next request hands out a free copy again.
    EXPECT_FALSE(a.world.pool->GetPooledObject(a.world.shooting->m_Weapon->projectile)->ActiveSelf());

    // A slow bullet ends after its lifetime instead.
    SceneObject* slow = a.world.pool->GetPooledObject(a.world.shooting->m_Weapon->projectile);
    slow->SetActive(true);
    auto* sb = slow->GetComponent<Bullet>();
    sb->Initialize(glm::vec3(1, 0, 0), glm::vec3(0.0f), nullptr, false);
    sb->SetSpeed(5.0f);
    a.world.Frames(static_cast<int>(sb->m_lifeTime * 60.0f) - 6);
    EXPECT_TRUE(slow->ActiveSelf());
    a.world.Frames(12);
    EXPECT_FALSE(slow->ActiveSelf());
    EXPECT_LT(sb->Travelled(), Bullet::RAY_LENGTH);
    EXPECT_FLOAT_EQ(sb->m_speed, 90.0f);  // the copy's own speed again
}

TEST(SniperRound, PiercesALineOfEnemiesAndStopsAtTheWall) {
    Armed a(Loadout{"", "", "sniper rifle"});
    const float x = a.Muzzle().x;
    EnemyHealth* line[] = {a.world.AddEnemy({x, 0, 5}), a.world.AddEnemy({x, 0, 8}), a.world.AddEnemy({x, 0, 11})};
    EnemyHealth* aside = a.world.AddEnemy({x + 3.0f, 0, 8});
    a.world.AddBox({0, 1.5f, 15}, {8, 3, 0.5f}, "Obstruction");
    a.world.Frames(3);  // the physics steps place the new bodies
    a.Fire(&PlayerShooting::ShootSniperAndRPG);
    std::vector<SceneObject*> rounds;
    a.world.Scene().FindObjectsWithTag("Sniper Round", rounds);
    ASSERT_EQ(rounds.size(), 1u);
    a.world.Frames(36);  // 0.6 s at 40 units per second: the wall is 15 away
    const float damage = a.world.shooting->m_Weapon->Damage;
    for (EnemyHealth* e : line) EXPECT_FLOAT_EQ(e->Health(), 1000.0f - damage);
    EXPECT_FLOAT_EQ(aside->Health(), 1000.0f);
    EXPECT_FALSE(rounds[0]->ActiveSelf());
    EXPECT_LT(rounds[0]->GetTransform().Position().z, 16.0f);
}

TEST(Rocket, AWallHitShowsRubbleAndStillBlastsTheEnemiesNearIt) {
    Armed a(Loadout{"", "", "RPG"});
    const float x = a.Muzzle().x;
    a.world.AddBox({0, 1.5f, 6}, {4, 3, 0.5f}, "Obstruction");
    EnemyHealth* near = a.world.AddEnemy({x + 2.7f, 0, 5});
    EnemyHealth* far = a.world.AddEnemy({x + 9.0f, 0, 5});
    glm::vec3 blastAt(0.0f);
    const Component* blastSender = nullptr;
    a.world.w.bus->AddListener(EVENT_TYPE::ENEMY_IN_BLAST_RADIUS,
                               OnEvent(a.world.w.bus, [&](EVENT_TYPE, Component* s, const EventParam& p) {
                                   blastAt = std::get<glm::vec3>(p);
                                   blastSender = s;
                               }));
    a.world.Frames(3);  // the physics steps place the new bodies
    a.Fire(&PlayerShooting::ShootSniperAndRPG);
    a.world.Frames(30);
    ASSERT_NE(blastSender, nullptr);
    const auto* rocket = dynamic_cast<const RocketDamage*>(blastSender);
    ASSERT_NE(rocket, nullptr);
    EXPECT_FALSE(rocket->Owner()->ActiveSelf());
    EXPECT_NEAR(blastAt.z, 5.75f, 0.6f);  // at the wall's face
    EXPECT_EQ(a.world.w.Active("Explosion Rocket Rubble"), 1);
    EXPECT_EQ(a.world.w.Active("Explosion Rocket"), 0);
    const float d = glm::distance(blastAt, near->GetTransform().Position());
    const float expected = (1.0f - d / rocket->explosionRadius) * a.world.shooting->m_Weapon->Damage;
    ASSERT_GT(expected, 0.0f);
    EXPECT_NEAR(near->Health(), 1000.0f - expected, 1e-2f);
    EXPECT_FLOAT_EQ(far->Health(), 1000.0f);  // beyond the radius
}

TEST(ElectricGunTest, StrikesOneEnemyPerBoltAndAMissCostsNothing) {
    Armed a(Loadout{"", "", "electric gun"});
    ElectricGun* gun = a.world.shooting->m_electricGun.Get();
    ASSERT_NE(gun, nullptr);
    const size_t bolts = gun->m_lightBolts.size();
    ASSERT_LT(bolts, 5u);
    const float x = a.Muzzle().x;
    std::vector<EnemyHealth*> enemies;
    for (int i = 0; i < 5; ++i) enemies.push_back(a.world.AddEnemy({x, 0, 3.0f + 2.0f * static_cast<float>(i)}));
    a.world.Frames(3);  // the physics steps place the new bodies
    WeaponSelectButton* b = a.world.buttons[2];
    const float before = b->GetAmmoLeft();
    a.Fire(&PlayerShooting::ShootElectricGun);
    EXPECT_TRUE(gun->IsShooting);
    EXPECT_EQ(gun->m_enemiesHit, static_cast<int32_t>(bolts));
    int struck = 0;
    for (const EnemyHealth* e : enemies) {
        if (e->Health() < 1000.0f) {
            ++struck;
            EXPECT_FLOAT_EQ(e->Health(), 1000.0f - a.world.shooting->Damage);  // once each
        }
    }
    EXPECT_EQ(struck, static_cast<int>(bolts));
    for (size_t i = 0; i < bolts; ++i) {
        EXPECT_TRUE(gun->m_lightBolts[i]->Owner()->ActiveSelf());
        EXPECT_NE(gun->m_lightBolts[i]->end.Get(), nullptr);
    }
    EXPECT_FLOAT_EQ(b->GetAmmoLeft(), before - a.world.shooting->m_Weapon->ammoUsage);
    // No new discharge while this one lasts.
    a.Fire(&PlayerShooting::ShootElectricGun);
    EXPECT_FLOAT_EQ(b->GetAmmoLeft(), before - a.world.shooting->m_Weapon->ammoUsage);

    // The discharge ends within interval + 0.2 s and the bolts go out.
    const float interval = a.world.shooting->m_Weapon->interval;
    a.world.Frames(static_cast<int>((interval + 0.25f) * 60.0f));
    EXPECT_FALSE(gun->IsShooting);
    for (const auto& bolt : gun->m_lightBolts) EXPECT_FALSE(bolt->Owner()->ActiveSelf());

    // Into empty space: no enemy struck, no ammunition, still a discharge.
    for (EnemyHealth* e : enemies) e->Owner()->SetActive(false);
    a.world.Frames(3);  // the physics steps place the new bodies
    const float left = b->GetAmmoLeft();
    a.Fire(&PlayerShooting::ShootElectricGun);
    EXPECT_TRUE(gun->IsShooting);
    EXPECT_FALSE(gun->HasTarget());
    EXPECT_FLOAT_EQ(b->GetAmmoLeft(), left);
}

}  // namespace
}  // namespace bt::test
