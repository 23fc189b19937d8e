// Firing: the direction from the aim stick and the fire control, automatic
// fire at the weapon's interval, pellets and their spread, ammunition drawn
// from the highlighted button, and the pauses of death and continue.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include <glm/geometric.hpp>

#include "WeaponTestWorld.h"

namespace bt::test {
namespace {

// One position of the controls and the shot it should give. The stick runs to 90 on each axis,
// with h along x and v along z, so 54 and 72 give 0.6 and 0.8. The text in what also becomes the
// test's name.
struct DirectionCase {
    const char* what;
    bool fireHeld;
    float h, v;
    glm::vec3 dir;  // zero: holds fire
};

class FiringDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(FiringDirection, FollowsTheAimStickOrWorldForward) {
    const DirectionCase& c = GetParam();
    WeaponWorld world(Loadout{"", "M16", ""});  // no refill on the secondary
    ASSERT_EQ(world.w.error, "");
    world.Start();
    world.HoldFire(c.fireHeld);
    world.Aim(c.h, c.v);
    // Shots are counted through the ammunition they use, since bullets may already have ended by
    // the time the second is over.
    const float before = world.buttons[1]->GetAmmoLeft();
    world.Frames(60);  // one second
    const float used = before - world.buttons[1]->GetAmmoLeft();
    // The holding case ends here: with no shots there is no direction to compare, and the checks
    // below expect bullets.
    if (c.dir == glm::vec3(0.0f)) {
        EXPECT_EQ(world.shooting->m_dir, glm::vec3(0.0f));
        EXPECT_FLOAT_EQ(used, 0.0f);
        EXPECT_TRUE(world.ActiveBullets().empty());
        return;
    }
    EXPECT_NEAR(glm::distance(world.shooting->m_dir, c.dir), 0.0f, 1e-5f);
    // Every 0.14 s, one round each: six to eight shots in the second.
    const float perShot = world.buttons[1]->m_Weapon->ammoUsage;
    ASSERT_GT(perShot, 0.0f);
    // An interval of 0.14 s fits about 7.1 times into a second, and the range leaves room for when
    // the first shot falls. The small slack absorbs rounding from the subtraction and division.
    EXPECT_GE(used / perShot, 6.0f - 1e-3f);
    EXPECT_LE(used / perShot, 8.0f + 1e-3f);
    const auto bullets = world.ActiveBullets();
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(bullets.empty());
    for (const Bullet* b : bullets) {
        EXPECT_NEAR(glm::distance(glm::normalize(b->m_direction), c.dir), 0.0f, 1e-5f);
        // The round flies from the muzzle along the shot.
        const glm::vec3 fromMuzzle = b->GetTransform().Position() - world.shooting->m_Weapon->BarrelEnd->GetTransform().Position();
        EXPECT_GT(glm::dot(fromMuzzle, c.dir), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FiringDirection,
    ::testing::Values(DirectionCase{"at rest, fire free: world forward", false, 0, 0, {0, 0, 1}},
                      DirectionCase{"at rest, fire held: holds fire", true, 0, 0, {0, 0, 0}},
                      DirectionCase{"stick back, fire held", true, 0, -90, {0, 0, -1}},
                      DirectionCase{"stick diagonal", false, 54, 72, {0.6f, 0, 0.8f}},
                      // Full right deflection (a key, a controller) has V exactly 0:
                      // the shot still follows the stick.
                      DirectionCase{"stick right, fire free", false, 90, 0, {1, 0, 0}},
                      DirectionCase{"stick left, fire held", true, -90, 0, {-1, 0, 0}}),
    [](const ::testing::TestParamInfo<DirectionCase>& info) {
        // Test names may hold only letters and digits here, so spaces, commas and colons are
        // dropped: "stick diagonal" becomes "stickdiagonal". Two cases must not shrink to the same
        // name.
        std::string name;
        for (const char* p = info.param.what; *p != 0; ++p) {
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        }
        return name;
    });

TEST(Firing, AShotgunSendsItsPelletsOneExactTheRestSpread) {
    struct Case {
        const char* weapon;
        const char* slot;
        int pellets;
    };
    for (const Case& c : {Case{"shotgun", "secondary", 6}, Case{"double barrel", "secondary", 8}}) {
        SCOPED_TRACE(c.weapon);
        WeaponWorld world(Loadout{"", c.weapon, ""});
        world.Start();
        world.Aim(0, 90);
        ASSERT_EQ(world.shooting->m_Weapon->bulletCount, c.pellets);
        // ShootBasic is then called directly with no frame in between, so the bullets counted
        // below come from a single shot.
        world.shooting->timeToShoot = world.shooting->m_Weapon->interval;  // due now
        world.shooting->ShootBasic();
        const auto bullets = world.ActiveBullets();
        ASSERT_EQ(static_cast<int>(bullets.size()), c.pellets);
        int exact = 0;
        for (const Bullet* b : bullets) {
            // An exact comparison on purpose: the one pellet that is not spread must keep the
            // aimed direction unchanged.
            if (b->m_direction == glm::vec3(0, 0, 1)) ++exact;
        }
        EXPECT_GE(exact, 1);
        // RandomizeDir: offsets on both axes within +-0.05 per pellet, and they use that range.
        const float a = 0.05f * static_cast<float>(c.pellets);
        // The range grows with the pellet count: 0.30 for 6 and 0.40 for 8. Tracking the widest of
        // 400 samples shows that the spread really nears its limit; a much narrower one would pass
        // the upper bounds alone.
        float widest = 0.0f;
        for (int i = 0; i < 400; ++i) {
            const glm::vec3 d = world.shooting->RandomizeDir(glm::vec3(0, 0, 1));
            ASSERT_LE(std::abs(d.x), a + 1e-6f);
            ASSERT_LE(std::abs(d.z - 1.0f), a + 1e-6f);
            ASSERT_EQ(d.y, 0.0f);
            widest = std::max(widest, std::abs(d.x));
        }
        EXPECT_GT(widest, 0.9f * a);
    }
}

TEST(Firing, AnEmptyWeaponFiresNothingAndAPickupBringsItBack) {
    WeaponWorld world(Loadout{"", "AK47", ""});
    world.Start();
    WeaponSelectButton* b = world.buttons[1];
    b->TakeAmmo(b->GetAmmoLeft() - 0.5f);  // less than a round left
    world.Frames(60);
    // The remainder must be untouched: a weapon with less than one round left neither fires nor
    // uses up the rest.
    EXPECT_FLOAT_EQ(b->GetAmmoLeft(), 0.5f);
    EXPECT_TRUE(world.ActiveBullets().empty());
    // Despite its name this adds ammunition, giving 0.5 + 10 = 10.5, the value the check below
    // compares with.
    b->GetAmmo(10.0f);
    world.Frames(30);
    EXPECT_LT(b->GetAmmoLeft(), 10.5f);
    EXPECT_FALSE(world.ActiveBullets().empty());
}

TEST(Firing, TheFlamethrowerBurnsFuelEvenWhileHoldingFire) {
    WeaponWorld world(Loadout{"", "", "flamethrower"});
    // Set before Start, so the weapon has no chance to fire on its first frames.
    world.HoldFire(true);  // aim at rest: holds fire
    world.Start();
    const float perSecond = world.shooting->m_Weapon->ammoUsage;
    const float before = world.buttons[2]->GetAmmoLeft();
    world.Frames(60);
    // For this weapon ammoUsage is an amount per second, not per shot, so 60 frames should use
    // about that much. The tolerance allows for a few frames more or less.
    EXPECT_NEAR(before - world.buttons[2]->GetAmmoLeft(), perSecond, 0.2f);
    EXPECT_FALSE(world.shooting->m_effect->IsPlaying());
    world.HoldFire(false);
    world.Frames(2);
    EXPECT_TRUE(world.shooting->m_effect->IsPlaying());  // the stream flows
}

TEST(Firing, NothingFiresFromThePlayersDeathUntilTheContinue) {
    WeaponWorld world(Loadout{"", "M16", ""});
    world.Start();
    world.w.bus->PostNotification(EVENT_TYPE::PLAYER_DEAD, world.shooting, 0.0f);
    // Read after the death is posted, so rounds fired before it do not count against the pause.
    const float before = world.buttons[1]->GetAmmoLeft();
    world.Frames(60);
    EXPECT_FLOAT_EQ(world.buttons[1]->GetAmmoLeft(), before);
    world.w.bus->PostNotification(EVENT_TYPE::CONTINUE_GAME, world.shooting, true);
    world.Frames(60);
    EXPECT_LT(world.buttons[1]->GetAmmoLeft(), before);
}

TEST(Firing, SwitchingButtonsMovesTheHighlightAndTheDamage) {
    WeaponWorld world(Loadout{"pistol", "shotgun", "sniper rifle"});
    world.Start();
    // The middle slot is the one in hand at the start, and its button is enlarged to 1.15.
    EXPECT_FLOAT_EQ(world.buttons[1]->GetTransform().LocalScale().x, 1.15f);
    world.buttons[2]->SelectWeapon();
    EXPECT_FLOAT_EQ(world.buttons[1]->GetTransform().LocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(world.buttons[2]->GetTransform().LocalScale().x, 1.15f);
    // The shooter keeps its own Damage value, which has to follow the switch; otherwise the new
    // weapon would hit with the old one's strength.
    EXPECT_FLOAT_EQ(world.shooting->Damage, world.buttons[2]->m_Weapon->Damage);
    EXPECT_FALSE(world.buttons[1]->m_Weapon->Owner()->ActiveSelf());  // put away
    EXPECT_EQ(world.manager->m_ActiveWeapon.Get(), world.buttons[2]->m_Weapon.Get());
}

}  // namespace
}  // namespace bt::test
