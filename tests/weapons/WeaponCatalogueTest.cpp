// The weapon catalogue: the 13 weapon templates, the arsenal built from the
// loadout (hidden empty slots, capacities with the ammo boosts, projectile
// pools), the starting selection, ammunition pickups and the pistol refill.

#include <gtest/gtest.h>

#include <set>

#include "WeaponTestWorld.h"
#include "weapons/BulletSniper.h"
#include "weapons/ElectricGun.h"
#include "presentation/DestroyByTime.h"
#include "weapons/RocketDamage.h"

namespace bt::test {
namespace {

// One expected row per weapon template. The name does double duty: it completes both the template
// key ("WeaponPrefab/M16") and the icon path ("WeaponSprites/M16"), so renaming a weapon means
// changing both assets and this row together.
struct WeaponKind {
    const char* name;
    WEAPON_TYPE type;
    const char* projectileComponent;  // "" for none
};

// Looks each template up by key and instantiates it directly instead of going through the arsenal,
// so an empty loadout is enough. SCOPED_TRACE puts the weapon's name in each failure message from
// the loop.
TEST(WeaponTemplates, EveryWeaponOfTheCatalogueIsItsOwnLoadableWeapon) {
    const WeaponKind kinds[] = {
        {"pistol", WEAPON_TYPE::PISTOL, "Bullet"},          {"revolver", WEAPON_TYPE::PISTOL, "Bullet"},
        {"desert eagle", WEAPON_TYPE::PISTOL, "Bullet"},    {"double barrel", WEAPON_TYPE::SHOOTGUN, "Bullet"},
        {"shotgun", WEAPON_TYPE::SHOOTGUN, "Bullet"},       {"M16", WEAPON_TYPE::ASSAULT_RIFLE, "Bullet"},
        {"AK47", WEAPON_TYPE::ASSAULT_RIFLE, "Bullet"},     {"minigun", WEAPON_TYPE::MINIGUN, "Bullet"},
        {"flamethrower", WEAPON_TYPE::FLAME_THROWER, ""},   {"sniper rifle", WEAPON_TYPE::SNIPER_RIFLE, "BulletSniper"},
        {"RPG", WEAPON_TYPE::RPG, "RocketDamage"},          {"electric gun", WEAPON_TYPE::ELECTRIC_GUN, ""},
        {"bow", WEAPON_TYPE::BOW_EXPLODING, "RocketDamage"},
    };
    WeaponWorld world(Loadout{});
    ASSERT_EQ(world.w.error, "");
    // Holds damage, interval, ammo usage and bullet count per weapon. A set drops equal entries,
    // so two weapons sharing all four values would leave it smaller than the table; differing in a
    // single value is enough to pass.
    std::set<std::tuple<float, float, float, int32_t>> tunings;
    for (const WeaponKind& k : kinds) {
        SCOPED_TRACE(k.name);
        const Template* t = world.E().Templates().Find(std::string("WeaponPrefab/") + k.name);
        ASSERT_NE(t, nullptr);
        SceneObject* copy = world.Scene().Instantiate(*t);
        ASSERT_NE(copy, nullptr);  // every required link resolves
        auto* weapon = copy->GetComponent<InventoryWeapon>();
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->weaponType, k.type);
        EXPECT_TRUE(weapon->Effect);
        EXPECT_TRUE(weapon->BarrelEnd);
        EXPECT_EQ(weapon->Icon, std::string("WeaponSprites/") + k.name);
        EXPECT_GT(weapon->Damage, 0.0f);
        EXPECT_GT(weapon->interval, 0.0f);
        tunings.insert({weapon->Damage, weapon->interval, weapon->ammoUsage, weapon->bulletCount});
        const std::string want = k.projectileComponent;
        // Weapons without a pooled projectile must leave the link null; the others must point to a
        // template that can itself be instantiated and carries the right component.
        if (want.empty()) {
            EXPECT_EQ(weapon->projectile, nullptr);
        } else {
            ASSERT_NE(weapon->projectile, nullptr);
            SceneObject* p = world.Scene().Instantiate(*weapon->projectile);
            ASSERT_NE(p, nullptr);
            // Each component name is matched to its C++ type by hand. A new name in the table
            // needs its own branch here, otherwise `has` stays false and the row fails.
            const bool has = (want == "Bullet" && p->GetComponent<Bullet>()) ||
                             (want == "BulletSniper" && p->GetComponent<BulletSniper>()) ||
                             (want == "RocketDamage" && p->GetComponent<RocketDamage>());
            EXPECT_TRUE(has) << want;
        }
        if (k.type == WEAPON_TYPE::ELECTRIC_GUN) {
            auto* gun = copy->GetComponent<ElectricGun>();
            ASSERT_NE(gun, nullptr);
            // The link must lead to the InventoryWeapon on this same copy, which shows that
            // references inside a template are rebound when it is instantiated.
            EXPECT_EQ(gun->m_weapon.Get(), weapon);
            EXPECT_GE(gun->m_lightBolts.size(), 2u);
        }
    }
    EXPECT_EQ(tunings.size(), std::size(kinds));  // no two weapons tuned alike
}

struct StartCase {
    const char* name;
    Loadout loadout;
    float weaponCount;
    // 0 is primary, 1 secondary and 2 special, the order in which WeaponWorld hands its buttons to
    // the manager.
    int selected;                  // index of the button in hand
    std::array<bool, 3> shown;     // which buttons stay visible
};

// Carries no state of its own: each case builds a fresh WeaponWorld from its loadout.
class StartingSelection : public ::testing::TestWithParam<StartCase> {};

// Expects the secondary weapon in hand when that slot is loaded, and otherwise the first loaded
// slot. The manager and the shooting component each keep a reference to the selected button, and
// both must agree.
TEST_P(StartingSelection, StartsWithALoadedSlot) {
    const StartCase& c = GetParam();
    WeaponWorld world(c.loadout);
    ASSERT_EQ(world.w.error, "");
    world.Start();
    EXPECT_FLOAT_EQ(world.manager->m_weaponCount, c.weaponCount);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(world.buttons[i]->Owner()->ActiveSelf(), c.shown[i]) << i;
    WeaponSelectButton* selected = world.buttons[static_cast<size_t>(c.selected)];
    EXPECT_EQ(world.manager->m_ActiveWeaponButton.Get(), selected);
    EXPECT_EQ(world.shooting->m_weaponSelectButton.Get(), selected);
    // Fatal on purpose, since the following lines dereference the weapon.
    ASSERT_TRUE(world.shooting->m_Weapon);
    EXPECT_EQ(world.shooting->m_Weapon.Get(), selected->m_Weapon.Get());
    EXPECT_TRUE(world.shooting->m_Weapon->Owner()->ActiveInHierarchy());
    // The weapon sits in the hand.
    EXPECT_EQ(world.shooting->m_Weapon->GetTransform().Parent(), &world.shooting->m_rightHandTransform->GetTransform());
}

// The lambda turns each case's name into the test's suffix, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Loadouts, StartingSelection,
                         ::testing::Values(StartCase{"PrimaryAlone", {"pistol", "", ""}, 1, 0, {true, false, false}},
                                           StartCase{"AllThree", {"pistol", "M16", "RPG"}, 3, 1, {true, true, true}},
                                           StartCase{"PrimaryAndSecondary", {"pistol", "shotgun", ""}, 2, 1, {true, true, false}},
                                           // The secondary slot is empty: the first loaded slot starts.
                                           StartCase{"PrimaryAndSpecial", {"pistol", "", "RPG"}, 2, 0, {true, false, true}},
                                           StartCase{"SpecialAlone", {"", "", "sniper rifle"}, 1, 2, {false, false, true}}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Capacity is 100 + 20 × level, counted per slot: level 3 on the secondary gives 160 and leaves
// the other two at 100. No frames are run before reading, so capacities must be in place once the
// world is constructed.
TEST(WeaponCatalogue, CapacityGrowsTwentyPerAmmoBoostLevelOfItsSlot) {
    struct Case {
        std::array<int32_t, 3> boost;
        std::array<float, 3> capacity;
    };
    const Case cases[] = {{{0, 0, 0}, {100, 100, 100}}, {{0, 3, 0}, {100, 160, 100}}, {{5, 5, 5}, {200, 200, 200}},
                          {{1, 0, 2}, {120, 100, 140}}};
    for (const Case& c : cases) {
        WeaponWorld world(Loadout{"pistol", "M16", "RPG", c.boost});
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(world.buttons[i]->m_startingAmmo, c.capacity[i]) << i;
            EXPECT_FLOAT_EQ(world.buttons[i]->GetAmmoLeft(), c.capacity[i]) << i;
        }
    }
}

TEST(WeaponCatalogue, PoolsTwentyOfEachProjectileAndNoneForWeaponsWithout) {
    WeaponWorld world(Loadout{"pistol", "shotgun", "flamethrower"});
    // Three weapons but two entries, because the flamethrower has no projectile. Fatal, as element
    // 0 is read below.
    ASSERT_EQ(world.manager->m_BulletList.size(), 2u);
    for (const PoolObject& p : world.manager->m_BulletList) EXPECT_EQ(p.Count, 20);
    EXPECT_EQ(world.manager->m_BulletList[0].Object, world.buttons[0]->m_Weapon->projectile);
    EXPECT_EQ(world.manager->GetPrimaryBulletPrefab(), world.buttons[0]->m_Weapon->projectile);
    world.Start();
    // The pool's own lists are checked after the first frames, and only as a lower bound, so extra
    // lists do no harm.
    EXPECT_GE(world.pool->m_listOfLists.size(), 2u);
}

// Used fractions are 0, 70/140 = 0.5 and 75/100 = 0.75, summing to 1.25. The shares are therefore
// 50 × 0.5/1.25 = 20 and 50 × 0.75/1.25 = 30. Shares follow the fraction used, not the rounds
// missing.
TEST(WeaponCatalogue, AmmoPickupIsSharedByUsedFraction) {
    // Capacities 100, 140, 100; left 100, 70, 25: a pickup of 50 gives 0, 20, 30.
    WeaponWorld world(Loadout{"pistol", "M16", "RPG", {0, 2, 0}});
    world.Start();
    world.buttons[1]->TakeAmmo(70.0f);
    world.buttons[2]->TakeAmmo(75.0f);
    // Pins the primary at exactly full so that its share is zero.
    world.buttons[0]->m_ammoLeft = 100.0f;
    SceneObject* pickup = world.Scene().CreateObject("Ammo");
    // The notification needs a component as sender; the object owning it is the one expected to be
    // deactivated.
    auto* sender = pickup->AddComponent<DestroyByTime>();
    world.w.bus->PostNotification(EVENT_TYPE::AMMO_PICKEDUP, sender, 50.0f);
    EXPECT_FLOAT_EQ(world.buttons[0]->GetAmmoLeft(), 100.0f);
    EXPECT_FLOAT_EQ(world.buttons[1]->GetAmmoLeft(), 90.0f);
    EXPECT_FLOAT_EQ(world.buttons[2]->GetAmmoLeft(), 55.0f);
    EXPECT_FALSE(pickup->ActiveSelf());  // consumed

    // With every weapon full the pickup stays in the level.
    world.buttons[1]->GetAmmo(1000.0f);
    // The oversized amount is cut to capacity, so no slot has a used fraction left to share by.
    world.buttons[2]->GetAmmo(1000.0f);
    SceneObject* second = world.Scene().CreateObject("Ammo2");
    world.w.bus->PostNotification(EVENT_TYPE::AMMO_PICKEDUP, second->AddComponent<DestroyByTime>(), 50.0f);
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_FLOAT_EQ(world.buttons[1]->GetAmmoLeft(), 140.0f);
}

// Forty frames of 0.1 s make 4 s, and 4 × 0.5 = 2 regained. Taking 10 first leaves room for that,
// so the pistol ends at 92 without touching its limit.
TEST(WeaponCatalogue, OnlyAPistolOnThePrimaryButtonRefillsByItself) {
    struct Case {
        Loadout loadout;
        size_t button;
        float regained;  // over 4 s
    };
    const Case cases[] = {{{"pistol", "M16", ""}, 0, 2.0f},   // 0.5 per second
                          {{"revolver", "", ""}, 0, 2.0f},    // a pistol-type weapon
                          {{"pistol", "M16", ""}, 1, 0.0f},   // an assault rifle
                          {{"", "", "RPG"}, 2, 0.0f}};
    for (const Case& c : cases) {
        WeaponWorld world(c.loadout);
        world.Start();
        world.shooting->m_canShoot = false;  // no shots drawing on the ammunition
        WeaponSelectButton* b = world.buttons[c.button];
        b->TakeAmmo(10.0f);
        world.Frames(40, 0.1f);
        // A tolerance is used because the refill adds up over many small float steps.
        EXPECT_NEAR(b->GetAmmoLeft(), b->m_startingAmmo - 10.0f + c.regained, 1e-3f) << c.loadout.primary;
    }
    // Full is the limit.
    WeaponWorld world(Loadout{"pistol", "", ""});
    world.Start();
    world.shooting->m_canShoot = false;
    world.buttons[0]->TakeAmmo(0.5f);
    // Three seconds would return 1.5 where only 0.5 is missing, so an uncapped refill would show
    // 101.
    world.Frames(30, 0.1f);
    EXPECT_FLOAT_EQ(world.buttons[0]->GetAmmoLeft(), 100.0f);
}

TEST(WeaponSelectButtonTest, AmmoStaysBetweenZeroAndCapacity) {
    WeaponWorld world(Loadout{"pistol", "", ""});
    WeaponSelectButton* b = world.buttons[0];
    b->TakeAmmo(250.0f);
    EXPECT_FLOAT_EQ(b->GetAmmoLeft(), 0.0f);
    // The comparison is inclusive: an empty weapon still satisfies a need of zero.
    EXPECT_TRUE(b->HasAmmo(0.0f));
    EXPECT_FALSE(b->HasAmmo(0.01f));
    // GetAmmo adds ammunition to the button; GetAmmoLeft is the one that reads it.
    b->GetAmmo(30.0f);
    EXPECT_TRUE(b->HasAmmo(30.0f));
    // The result is a fraction from 0 to 1, not a percentage: (100 − 30) / 100 = 0.7.
    EXPECT_FLOAT_EQ(b->GetUsedPrc(), 0.7f);
    b->GetAmmo(500.0f);
    EXPECT_FLOAT_EQ(b->GetAmmoLeft(), 100.0f);
    // A button that received no weapon selects nothing.
    world.buttons[1]->SelectWeapon();
    // Checks only that the empty button did not become active, not which button is.
    EXPECT_NE(world.manager->m_ActiveWeaponButton.Get(), world.buttons[1]);
}

}  // namespace
}  // namespace bt::test
