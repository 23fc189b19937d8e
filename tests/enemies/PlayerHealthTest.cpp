// The player's health: armor first, clamping, one PLAYER_DEAD, health
// pickups and the continue.

#include <gtest/gtest.h>

#include "EnemyTestWorld.h"

namespace bt::test {
namespace {

// Puts a PlayerHealth through damage, pickups and continues, and checks its values, its bars and
// texts, and the events it posts. SetUp builds the world, adds the player, wires four HUD widgets
// into the component and starts counting PLAYER_DEAD before one frame runs. Each test then calls
// InitializeHealth to choose its own starting health and armor. Damage goes in through TakeDamage,
// while pickups and continues arrive as notifications on the world's bus.
class PlayerHealthTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(w.error, "");
        w.AddPlayer();
        SceneObject* hud = w.Scene().CreateObject("Hud");
        healthBar = w.Scene().CreateObject("HealthBar", &hud->GetTransform())->AddComponent<Image>();
        armorBar = w.Scene().CreateObject("ArmorBar", &hud->GetTransform())->AddComponent<Image>();
        healthText = w.Scene().CreateObject("HealthText", &hud->GetTransform())->AddComponent<Text>();
        armorText = w.Scene().CreateObject("ArmorText", &hud->GetTransform())->AddComponent<Text>();
        h = w.health;
        h->m_healthSlider = healthBar;
        h->m_armorSlider = armorBar;
        h->m_healthTex = healthText;
        h->armorText = armorText;
        w.CountEvents({EVENT_TYPE::PLAYER_DEAD});
        w.Frames(1);
    }
    EnemyWorld w;
    PlayerHealth* h = nullptr;
    Image* healthBar = nullptr;
    Image* armorBar = nullptr;
    Text* healthText = nullptr;
    Text* armorText = nullptr;
};

TEST_F(PlayerHealthTest, ArmorTakesDamageBeforeHealth) {
    struct Step {
        float damage, health, armor;
    };
    h->InitializeHealth(100.0f, 40.0f);
    // From 40 armor the first 25 leaves 15. The second hit takes those 15 and passes the other 10
    // on to health, giving 90. The third finds no armor and costs health the full 25.
    const Step steps[] = {{25, 100, 15}, {25, 90, 0}, {25, 65, 0}};
    for (const Step& s : steps) {
        h->TakeDamage(s.damage, nullptr);
        EXPECT_FLOAT_EQ(h->Health(), s.health);
        EXPECT_FLOAT_EQ(h->Armor(), s.armor);
    }
    // The fill is a fraction of the maximum: 65 of 100.
    EXPECT_FLOAT_EQ(healthBar->fillAmount, 0.65f);
    EXPECT_FLOAT_EQ(armorBar->fillAmount, 0.0f);
    EXPECT_EQ(healthText->text, "65");

    h->InitializeHealth(100.0f, 30.0f);
    h->TakeDamage(30.0f, nullptr);  // exactly the armor
    EXPECT_FLOAT_EQ(h->Health(), 100.0f);
    EXPECT_FLOAT_EQ(h->Armor(), 0.0f);
}

TEST_F(PlayerHealthTest, NoArmorHidesTheArmorBar) {
    h->InitializeHealth(120.0f, 0.0f);
    EXPECT_FALSE(armorBar->Owner()->ActiveSelf());
    EXPECT_EQ(healthText->text, "120");
}

TEST_F(PlayerHealthTest, DeathIsAnnouncedOnce) {
    h->InitializeHealth(100.0f, 0.0f);
    h->TakeDamage(70.0f, nullptr);
    EXPECT_EQ(w.posted[EVENT_TYPE::PLAYER_DEAD], 0);
    // Only 30 health is left, so this hit would reach -40 without the clamp to 0.
    h->TakeDamage(70.0f, nullptr);
    EXPECT_FLOAT_EQ(h->Health(), 0.0f);
    EXPECT_EQ(healthText->text, "0");
    // Hits on a dead player must not post the event again.
    h->TakeDamage(70.0f, nullptr);
    h->TakeDamage(70.0f, nullptr);
    EXPECT_EQ(w.posted[EVENT_TYPE::PLAYER_DEAD], 1);
    EXPECT_EQ(w.lastSender[EVENT_TYPE::PLAYER_DEAD], h);
    EXPECT_FLOAT_EQ(std::get<float>(w.lastParam[EVENT_TYPE::PLAYER_DEAD]), 0.0f);
    EXPECT_TRUE(h->m_isDead);
}

TEST_F(PlayerHealthTest, HealthPickupHealsUpToTheMaximumAndStaysWhenFull) {
    h->InitializeHealth(100.0f, 0.0f);
    SceneObject* pickup = w.Scene().CreateObject("Health Pickup");
    Component* sender = pickup->AddComponent<FakeBlast>();
    w.bus->PostNotification(EVENT_TYPE::HEALTH_PICKEDUP, sender, 50.0f);
    EXPECT_TRUE(pickup->ActiveSelf()) << "at full health the pickup stays";
    h->TakeDamage(20.0f, nullptr);
    // 80 + 50 would be 130, so the maximum of 100 cuts the heal short. The pickup is used up all
    // the same.
    w.bus->PostNotification(EVENT_TYPE::HEALTH_PICKEDUP, sender, 50.0f);
    EXPECT_FLOAT_EQ(h->Health(), 100.0f);
    EXPECT_FALSE(pickup->ActiveSelf());
}

TEST_F(PlayerHealthTest, ContinueAfterDeathRestoresHealthButNotArmor) {
    h->InitializeHealth(100.0f, 10.0f);
    h->TakeDamage(200.0f, nullptr);
    ASSERT_TRUE(h->m_isDead);
    w.bus->PostNotification(EVENT_TYPE::CONTINUE_GAME, w.bus, false);  // lost to the timer: nothing here
    EXPECT_TRUE(h->m_isDead);
    w.bus->PostNotification(EVENT_TYPE::CONTINUE_GAME, w.bus, true);
    EXPECT_FALSE(h->m_isDead);
    EXPECT_FLOAT_EQ(h->Health(), 100.0f);
    EXPECT_FLOAT_EQ(h->Armor(), 0.0f);
    h->TakeDamage(200.0f, nullptr);
    // One death before the continue and one after it.
    EXPECT_EQ(w.posted[EVENT_TYPE::PLAYER_DEAD], 2) << "a new life can end again";
}

}  // namespace
}  // namespace bt::test
