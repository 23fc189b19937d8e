// Every template of data/templates/pickups builds, with the components and
// links its kind needs; the weapon pickups carry their catalogue weapon's
// numbers.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pickups/AmmoPowerUp.h"
#include "pickups/FloatingLabel.h"
#include "pickups/HealthPowerUp.h"
#include "pickups/PickupTestWorld.h"
#include "weapons/WeaponTestWorld.h"
#include "pickups/PutOnFire.h"
#include "pickups/Radio.h"
#include "weapons/GameplayWeapon.h"
#include "weapons/InventoryWeapon.h"

namespace bt::test {
namespace {

// A file may hold a single template or an array of them; a single one is wrapped in a one-element
// array so that the same loop reads both. The directory iterator promises no order, so callers
// can't rely on one.
std::vector<std::string> PickupTemplateNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir() / "templates" / "pickups")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // The last two arguments let a malformed file throw, which fails the test, and let the
        // JSON contain comments.
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, true, true);
        for (const auto& t : j.is_array() ? j : nlohmann::json::array({j})) names.push_back(t.at("name"));
    }
    return names;
}

// Gives null both for a missing collider and for a solid one, so callers need only one null check.
Collider* TriggerOf(const SceneObject* o) {
    auto* c = o->GetComponent<Collider>();
    return c != nullptr && c->isTrigger ? c : nullptr;
}

// A failed ASSERT leaves only this helper, and the calling test goes on with the next template.
void ExpectPickupItem(const PowerUpItem* p, bool ring) {
    EXPECT_GT(p->Amount, 0.0f);
    // A blink time as long as the lifetime would leave no steady time before the blinking. With 10
    // and 3 seconds, 7 are steady.
    EXPECT_GT(p->m_lifeTime, p->m_blinkTime);
    EXPECT_GT(p->m_blinksPerSecond, 0.0f);
    ASSERT_NE(p->m_renderer.Get(), nullptr);
    EXPECT_NE(TriggerOf(p->Owner()), nullptr);
    EXPECT_EQ(p->Owner()->Layer(), Layers::NameToLayer("Pickup"));
    // Checked both ways: a coin must have no ring, while health and ammunition must have one.
    EXPECT_EQ(p->RingEffect.Get() != nullptr, ring);
    // The ring is not the renderer that blinks.
    if (SceneObject* r = p->RingEffect.Get()) {
        EXPECT_NE(p->m_renderer->Owner(), r);
    }
}

TEST(PickupTemplates, EveryTemplateBuildsWithWhatItsKindNeeds) {
    PickupWorld p;
    const std::vector<std::string> names = PickupTemplateNames();
    // Without a minimum, an empty folder would let the loop below check nothing and still pass.
    ASSERT_GE(names.size(), 9u);
    std::vector<std::string> tags;
    int weapons = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Template* t = p.w.T(name);
        ASSERT_NE(t, nullptr);
        SceneObject* o = p.Scene().Instantiate(*t);
        ASSERT_NE(o, nullptr) << p.E().FatalError();
        // Pools tell templates apart by tag.
        EXPECT_EQ(std::count(tags.begin(), tags.end(), o->Tag()), 0) << o->Tag();
        // Added only after the count above, so a tag is never compared with itself.
        tags.push_back(o->Tag());
        EXPECT_NE(o->Tag(), "Untagged");
        // The first component found decides the kind and the checks that follow. A template with
        // none of them ends in the last branch, which fails the test.
        if (auto* coin = o->GetComponent<CoinPowerup>()) {
            ExpectPickupItem(coin, false);
            ASSERT_NE(coin->scoreLabel, nullptr);
            EXPECT_EQ(coin->scoreLabel->Tag(), "Coin Score Label");
        } else if (auto* health = o->GetComponent<HealthPowerUp>()) {
            ExpectPickupItem(health, true);
        } else if (auto* ammo = o->GetComponent<AmmoPowerUp>()) {
            ExpectPickupItem(ammo, true);
        } else if (auto* radio = o->GetComponent<Radio>()) {
            EXPECT_NE(TriggerOf(o), nullptr);
            ASSERT_NE(radio->m_audio.Get(), nullptr);
            EXPECT_NE(radio->m_audio->clip, nullptr);
            // The radio's sound belongs to the touch, so it must not start when the object is
            // activated.
            EXPECT_FALSE(radio->m_audio->playOnEnable);
        } else if (auto* label = o->GetComponent<FloatingLabel>()) {
            ASSERT_NE(label->m_label.Get(), nullptr);
            EXPECT_GT(label->m_lifeTime, 0.0f);
        } else if (auto* weapon = o->GetComponent<GameplayWeapon>()) {
            ++weapons;
            ASSERT_NE(weapon->m_boxCollider.Get(), nullptr);
            EXPECT_TRUE(weapon->m_boxCollider->isTrigger);
            EXPECT_NE(weapon->m_pingPong.Get(), nullptr);
            EXPECT_EQ(o->Layer(), Layers::NameToLayer("Pickup"));
            // The same numbers as the catalogue's weapon of that name.
            const std::string weaponName = name.substr(std::string("Weapon Pickup ").size());
            // The weapon's name is what follows the prefix: "Weapon Pickup minigun" is compared
            // with "WeaponPrefab/minigun". A pickup whose name has no counterpart in the catalogue
            // fails here.
            const Template* inv = p.w.T("WeaponPrefab/" + weaponName);
            ASSERT_NE(inv, nullptr);
            SceneObject* io = p.Scene().Instantiate(*inv);
            const auto* w = io->GetComponent<InventoryWeapon>();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(weapon->weaponType, w->weaponType);
            EXPECT_EQ(weapon->weaponAnimatorInt, w->weaponAnimatorInt);
            EXPECT_EQ(weapon->bulletCount, w->bulletCount);
            EXPECT_EQ(weapon->loopedSound, w->loopedSound);
            EXPECT_FLOAT_EQ(weapon->ammoUsage, w->ammoUsage);
            EXPECT_FLOAT_EQ(weapon->interval, w->interval);
            EXPECT_FLOAT_EQ(weapon->Damage, w->Damage);
            EXPECT_EQ(weapon->projectile, w->projectile);
            EXPECT_EQ(weapon->Icon, w->Icon);
            EXPECT_NE(weapon->BarrelEnd.Get(), nullptr);
            EXPECT_NE(weapon->Effect.Get(), nullptr);
            // A flame thrower lying in the level sets scenery on fire like the one in hand.
            if (weapon->weaponType == WEAPON_TYPE::FLAME_THROWER) {
                // The fire starter is looked for on the object that owns the effect, not on the
                // weapon's root.
                EXPECT_NE(weapon->Effect->Owner()->GetComponent<PutOnFire>(), nullptr);
            }
        } else {
            ADD_FAILURE() << "no pickup component";
        }
    }
    // Makes sure the weapon branch ran; otherwise the comparison with the catalogue could be
    // skipped without notice.
    EXPECT_GE(weapons, 4);
}

// A weapon lying in the level bobs and, once taken, is in the player's hand.
TEST(PickupTemplates, AWeaponPickupTakenGoesIntoTheHand) {
    // The loadout has only a pistol, so a minigun in the hand at the end can only come from the
    // pickup.
    WeaponWorld ww(Loadout{"pistol", "", ""});
    ww.Start();
    SceneObject* o = ww.pool->GetPooledObject(ww.w.T("Weapon Pickup minigun"));
    ASSERT_NE(o, nullptr);
    // Placed before it is switched on, so the weapon is never active at another position and the
    // bobbing is measured from here.
    o->GetTransform().SetPosition(glm::vec3(2.0f, 1.0f, 0.0f));
    o->SetActive(true);
    ww.Frames(90);  // bobbing
    EXPECT_NE(o->GetTransform().Position(), glm::vec3(2.0f, 1.0f, 0.0f));
    auto* weapon = o->GetComponent<GameplayWeapon>();
    // The touch is raised directly, without physics, so the result doesn't depend on where the
    // bobbing has carried the weapon.
    weapon->RaiseTriggerEntered(*ww.player);
    EXPECT_TRUE(weapon->Taken());
    EXPECT_EQ(ww.manager->m_ActiveWeapon.Get(), weapon);
    // In the hand the weapon has unit scale, whatever scale it had on the ground, and its collider
    // is off so that it can't be touched again.
    EXPECT_EQ(o->GetTransform().LocalScale(), glm::vec3(1.0f));
    EXPECT_FALSE(weapon->m_boxCollider->Enabled());
}

}  // namespace
}  // namespace bt::test
