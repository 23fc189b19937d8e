// The pickups' behaviour: what a touch by the player does for each kind, the
// lifetime and its blinking, reuse from the pool, the flames' fire starter
// and the run summary's counts.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pickups/AmmoPowerUp.h"
#include "pickups/FloatingLabel.h"
#include "pickups/HealthPowerUp.h"
#include "pickups/PutOnFire.h"
#include "pickups/Radio.h"
#include "pickups/PickupTestWorld.h"
#include "weapons/GameplayWeapon.h"
#include "weapons/WeaponTestWorld.h"

namespace bt::test {
namespace {

// Null for a pickup without a ring, such as a coin; the tests here use it on health and ammunition
// only.
SceneObject* Ring(const PowerUpItem* p) { return p->RingEffect.Get(); }
// The component's own switch (MeshRenderer's static Enabled() lists renderers).
bool Shown(const MeshRenderer* r) { return static_cast<const Component*>(r)->Enabled(); }

// ---- coins -----------------------------------------------------------------

TEST(CoinPickup, AddsTheWholeCoinsAndLabelsTheRoundedAmount) {
    struct Case {
        float amount;
        int32_t added;
        const char* label;
    };
    // The score drops the fraction while the label rounds, with halves going up: 2.5 adds 2 but
    // shows "3". An amount of 0.4 adds nothing and shows "0", yet the coin is still used up.
    const Case cases[] = {{2.6f, 2, "3"}, {2.5f, 2, "3"}, {10.0f, 10, "10"}, {0.4f, 0, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // A new world for each case, so the score starts at zero and the search below finds only
        // this coin's label.
        PickupWorld p;
        auto* coin = p.Drop<CoinPowerup>("Coin Pickup", glm::vec3(4.0f, 1.0f, -2.0f));
        ASSERT_NE(coin, nullptr);
        coin->Amount = c.amount;
        p.Frames(1);
        coin->RaiseTriggerEntered(*p.w.player);
        EXPECT_EQ(p.Score(), c.added);
        EXPECT_EQ(coin->CoinsCollected(), c.added);
        EXPECT_FALSE(coin->Owner()->ActiveSelf());
        // The label: a copy from the label pool, placed one unit above the coin.
        std::vector<FloatingLabel*> labels;
        p.Scene().FindObjectsOfType<FloatingLabel>(labels, false);
        ASSERT_EQ(labels.size(), 1u);
        const glm::vec3 at = labels[0]->GetTransform().Position();
        EXPECT_NEAR(at.x, 4.0f, 1e-4f);
        EXPECT_NEAR(at.y, 2.0f, 1e-4f);
        EXPECT_NEAR(at.z, -2.0f, 1e-4f);
        EXPECT_EQ(labels[0]->m_label->text, c.label);
    }
}

TEST(CoinPickup, LabelRisesAndGoesBackToItsPool) {
    PickupWorld p;
    auto* coin = p.Drop<CoinPowerup>("Coin Pickup");
    p.Frames(1);
    coin->RaiseTriggerEntered(*p.w.player);
    std::vector<FloatingLabel*> labels;
    p.Scene().FindObjectsOfType<FloatingLabel>(labels, false);
    ASSERT_EQ(labels.size(), 1u);
    FloatingLabel* label = labels[0];
    // Read before another frame runs, so the rise is measured from where the label was placed.
    const float startY = label->GetTransform().Position().y;
    p.Frames(32);
    EXPECT_GT(label->GetTransform().Position().y, startY);
    // By 72 frames after the touch the label has to be inactive, which leaves it free for the pool
    // to hand out again.
    p.Frames(40);
    EXPECT_FALSE(label->Owner()->ActiveSelf());
}

// ---- lifetime --------------------------------------------------------------

// Times (seconds after activation) at which the renderer's state or the
// object's activity changed, sampled after every frame.
struct LifeTrace {
    // Tracing starts with the renderer on, so the entries alternate: the first hides it, the
    // second shows it, and so on.
    std::vector<float> renderChanges;
    // Stays at -1 if the item is still active when the tracing time runs out.
    float goneAt = -1.0f;
    // The time of the first switch, or of the item's going if it never blinked.
    float steadyUntil = -1.0f;
};

// Times count from the call and not from the item's own clock, so call it right after the item is
// activated, before any other frame runs.
LifeTrace TraceLife(PickupWorld& p, PowerUpItem* item, float maxSeconds) {
    LifeTrace t;
    bool shown = Shown(item->m_renderer.Get());
    EXPECT_TRUE(shown);
    const int frames = static_cast<int>(maxSeconds / PickupWorld::FRAME);
    for (int i = 1; i <= frames; ++i) {
        p.Frames(1);
        // Multiplied from the frame number instead of summed, so rounding errors don't pile up
        // over hundreds of frames.
        const float now = static_cast<float>(i) * PickupWorld::FRAME;
        // Checked before the renderer, so whatever happens to the renderer in the frame the item
        // goes is not recorded as a blink.
        if (!item->Owner()->ActiveSelf()) {
            t.goneAt = now;
            break;
        }
        if (Shown(item->m_renderer.Get()) != shown) {
            shown = !shown;
            t.renderChanges.push_back(now);
        }
    }
    t.steadyUntil = t.renderChanges.empty() ? t.goneAt : t.renderChanges.front();
    return t;
}

// The last 3 of the 10 seconds blink, so the first switch comes at 7. Four phases a second for 3
// seconds make 12, and one more makes 13. Thirteen quarters are 3.25 seconds, which puts the end
// at 10.25.
TEST(PickupLifetime, ShowsSteadilyThenBlinksThirteenPhasesAndGoesAfterTenAndAQuarter) {
    for (const char* name : {"Coin Pickup", "Health Pickup", "Ammo Pickup"}) {
        SCOPED_TRACE(name);
        PickupWorld p;
        PowerUpItem* item = p.Drop(name);
        ASSERT_NE(item, nullptr);
        // The expected times below are worked out from these three numbers, so a changed template
        // stops the test here instead of failing later with puzzling times.
        ASSERT_FLOAT_EQ(item->m_lifeTime, 10.0f);
        ASSERT_FLOAT_EQ(item->m_blinkTime, 3.0f);
        ASSERT_FLOAT_EQ(item->m_blinksPerSecond, 4.0f);
        const LifeTrace t = TraceLife(p, item, 12.0f);
        const float f = PickupWorld::FRAME;
        // States are sampled once a frame, so a change may be seen up to a frame away from its
        // exact time. The gaps between switches get no such slack: each has to be a quarter of a
        // second.
        EXPECT_NEAR(t.steadyUntil, 7.0f, f + 1e-4f);
        // 13 phases, the first hiding: 13 switches of the renderer, a quarter apart.
        ASSERT_EQ(t.renderChanges.size(), 13u);
        for (size_t k = 1; k < t.renderChanges.size(); ++k) {
            EXPECT_NEAR(t.renderChanges[k] - t.renderChanges[k - 1], 0.25f, 1e-4f) << k;
        }
        // Odd phases hide and even ones show, so the thirteenth leaves the renderer off. A pooled
        // copy therefore comes back hidden unless its next activation shows it.
        EXPECT_FALSE(Shown(item->m_renderer.Get()));  // the last phase hides it
        EXPECT_NEAR(t.goneAt, 10.25f, f + 1e-4f);
        EXPECT_NEAR(t.goneAt - t.renderChanges.back(), 0.25f, 1e-4f);
    }
}

TEST(PickupLifetime, ReuseAfterCollectionInAHiddenPhaseShowsItAndStartsAFreshLifetime) {
    PickupWorld p;
    auto* coin = p.Drop<CoinPowerup>("Coin Pickup");
    // Into the first blink phase, which hides it.
    p.Frames(static_cast<int>(7.1f / PickupWorld::FRAME));
    // 7.1 seconds lies between the first switch at 7 and the second at 7.25, so the coin is taken
    // while its renderer is off.
    ASSERT_FALSE(Shown(coin->m_renderer.Get()));
    coin->RaiseTriggerEntered(*p.w.player);
    ASSERT_FALSE(coin->Owner()->ActiveSelf());
    // The routine stopped with the collection: lying in the pool, the copy
    // changes no more.
    p.Frames(static_cast<int>(1.0f / PickupWorld::FRAME));
    EXPECT_FALSE(Shown(coin->m_renderer.Get()));
    EXPECT_FALSE(coin->Owner()->ActiveSelf());

    // Handed out again: the same copy, shown, with a whole new lifetime (an
    // old routine still running would end it 10.25 s after the first drop).
    auto* again = p.Drop<CoinPowerup>("Coin Pickup");
    // The rest means something only for the same copy; a new one would be shown and have a full
    // lifetime anyway.
    ASSERT_EQ(again, coin);
    EXPECT_TRUE(Shown(coin->m_renderer.Get()));
    // About 8.1 seconds have passed since the first drop, so a routine left over from then would
    // end this trace after about 2.15 seconds instead of 10.25.
    const LifeTrace t = TraceLife(p, coin, 12.0f);
    EXPECT_NEAR(t.steadyUntil, 7.0f, PickupWorld::FRAME + 1e-4f);
    EXPECT_EQ(t.renderChanges.size(), 13u);
    EXPECT_NEAR(t.goneAt, 10.25f, PickupWorld::FRAME + 1e-4f);
}

// ---- health ----------------------------------------------------------------

TEST(HealthPickup, AtFullHealthAnnouncesAndStaysWithoutItsRingThenHealsAfterDamage) {
    PickupWorld p;
    auto* pickup = p.Drop<HealthPowerUp>("Health Pickup");
    ASSERT_NE(pickup, nullptr);
    const float amount = pickup->Amount;
    ASSERT_GT(amount, 0.0f);
    ASSERT_NE(Ring(pickup), nullptr);
    EXPECT_TRUE(Ring(pickup)->ActiveSelf());
    p.Frames(1);

    // At full health the touch still posts the event and lowers the amount on the ground, but the
    // pickup only loses its ring and stays active for a later touch.
    pickup->RaiseTriggerEntered(*p.w.player);
    EXPECT_EQ(p.Posted(EVENT_TYPE::HEALTH_PICKEDUP), 1);
    EXPECT_EQ(p.w.lastSender[EVENT_TYPE::HEALTH_PICKEDUP], pickup);
    // The type is asserted first because std::get throws if the variant holds another one.
    ASSERT_TRUE(std::holds_alternative<float>(p.w.lastParam[EVENT_TYPE::HEALTH_PICKEDUP]));
    EXPECT_FLOAT_EQ(std::get<float>(p.w.lastParam[EVENT_TYPE::HEALTH_PICKEDUP]), amount);
    // No drop was added to the count in this test, so it starts at zero and goes negative. It
    // falls at each touch, healing or not: -amount here and -2 * amount after the second.
    EXPECT_FLOAT_EQ(p.drops->m_HealthOnGround, -amount);
    EXPECT_FALSE(Ring(pickup)->ActiveSelf());
    EXPECT_TRUE(pickup->Owner()->ActiveSelf());
    EXPECT_FLOAT_EQ(p.w.health->m_health, 100.0f);

    // Health falls from 100 to 50, which gives the pickup something to heal. The touch that
    // follows needs no ring: it heals and then deactivates the pickup.
    p.w.health->TakeDamage(50.0f, nullptr);
    pickup->RaiseTriggerEntered(*p.w.player);
    EXPECT_EQ(p.Posted(EVENT_TYPE::HEALTH_PICKEDUP), 2);
    EXPECT_FLOAT_EQ(p.drops->m_HealthOnGround, -2.0f * amount);
    EXPECT_FLOAT_EQ(p.w.health->m_health, 50.0f + amount);
    EXPECT_FALSE(pickup->Owner()->ActiveSelf());
}

TEST(HealthPickup, ACopyHandedOutAgainShowsItsRing) {
    PickupWorld p;
    auto* pickup = p.Drop<HealthPowerUp>("Health Pickup");
    p.Frames(1);
    p.w.health->TakeDamage(50.0f, nullptr);
    // A touch that heals switches the ring off too, so the copy lies in the pool without it and
    // its next activation has to bring it back.
    pickup->RaiseTriggerEntered(*p.w.player);
    ASSERT_FALSE(pickup->Owner()->ActiveSelf());
    ASSERT_FALSE(Ring(pickup)->ActiveSelf());
    auto* again = p.Drop<HealthPowerUp>("Health Pickup");
    ASSERT_EQ(again, pickup);
    // True only if the ring and all its parents are active, so this covers the pickup itself as
    // well.
    EXPECT_TRUE(Ring(pickup)->ActiveInHierarchy());
}

// ---- ammunition -------------------------------------------------------------

TEST(AmmoPickup, WithEveryWeaponFullStaysThenFillsWhatWasUsed) {
    // The test needs the weapon buttons, so it builds on the weapon world and adds what the pickup
    // tests otherwise get from theirs: the registered components, the drop manager and the event
    // count. All three are in place before the world starts.
    WeaponWorld ww(Loadout{"pistol", "AK47", ""});
    RegisterPickupComponents();
    SceneObject* d = ww.Scene().CreateObject("Drops");
    auto* drops = d->AddComponent<PowerUpManagerEnemy>();
    ww.w.CountEvents({EVENT_TYPE::AMMO_PICKEDUP});
    ww.Start();
    SceneObject* o = ww.pool->GetPooledObject(ww.w.T("Ammo Pickup"));
    ASSERT_NE(o, nullptr);
    o->GetTransform().SetPosition(glm::vec3(3.0f, 1.0f, 0.0f));
    o->SetActive(true);
    auto* pickup = o->GetComponent<AmmoPowerUp>();
    ASSERT_NE(pickup, nullptr);
    ww.Frames(1);

    // Both weapons are still full. As with health, the touch is announced and counted but leaves
    // the pickup lying without its ring.
    pickup->RaiseTriggerEntered(*ww.player);
    EXPECT_EQ(ww.w.posted[EVENT_TYPE::AMMO_PICKEDUP], 1);
    EXPECT_FLOAT_EQ(drops->m_AmmoOnGround, -pickup->Amount);
    EXPECT_FALSE(Ring(pickup)->ActiveSelf());
    EXPECT_TRUE(o->ActiveSelf());  // not consumed

    WeaponSelectButton* secondary = ww.buttons[1];
    // One weapon with room is enough for the pickup to be used up. The ammunition left is read
    // after this, so the rise is measured from the lowered level.
    secondary->TakeAmmo(20.0f);
    const float before = secondary->GetAmmoLeft();
    pickup->RaiseTriggerEntered(*ww.player);
    EXPECT_EQ(ww.w.posted[EVENT_TYPE::AMMO_PICKEDUP], 2);
    EXPECT_FLOAT_EQ(drops->m_AmmoOnGround, -2.0f * pickup->Amount);
    // Asks only for a rise, not for a certain amount.
    EXPECT_GT(secondary->GetAmmoLeft(), before);
    EXPECT_FALSE(o->ActiveSelf());
}

// ---- radio -------------------------------------------------------------------

TEST(RadioPickup, CallsTheAirRaidFreesThePlaceAndGoesWhenItsSoundHasPlayed) {
    PickupWorld p;
    SceneObject* o = p.Scene().Instantiate(*p.w.T("Radio Pickup"), glm::vec3(5, 0, 5), glm::quat(1, 0, 0, 0));
    // Set beforehand so that the touch can be seen to clear it.
    p.w.gameManager->m_IsRadioAvaliable = true;
    auto* radio = o->GetComponent<Radio>();
    ASSERT_NE(radio, nullptr);
    ASSERT_NE(radio->m_audio.Get(), nullptr);
    p.Frames(1);

    radio->RaiseTriggerEntered(*p.w.player);
    EXPECT_EQ(p.Posted(EVENT_TYPE::ON_RADIO_COLLECTED), 1);
    EXPECT_EQ(p.w.lastSender[EVENT_TYPE::ON_RADIO_COLLECTED], radio);
    // The event carries no parameter, unlike the health event with its amount.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.w.lastParam[EVENT_TYPE::ON_RADIO_COLLECTED]));
    EXPECT_FALSE(p.w.gameManager->m_IsRadioAvaliable);
    EXPECT_TRUE(radio->m_audio->IsPlaying());
    // Hidden and untouchable while its sound plays.
    std::vector<MeshRenderer*> renderers;
    // Children are searched as well, so no part of the model may stay visible or touchable.
    o->GetComponentsInChildren<MeshRenderer>(renderers, true);
    for (const MeshRenderer* r : renderers) EXPECT_FALSE(Shown(r));
    std::vector<Collider*> colliders;
    o->GetComponentsInChildren<Collider>(colliders, true);
    for (const Collider* c : colliders) EXPECT_FALSE(c->Enabled());
    // Raised directly, this touch reaches the radio although its colliders are off. The radio
    // itself therefore has to remember that it was taken, or the event would be posted twice.
    radio->RaiseTriggerEntered(*p.w.player);
    EXPECT_EQ(p.Posted(EVENT_TYPE::ON_RADIO_COLLECTED), 1);

    const float clip = radio->m_audio->clip->Length();
    // The cast drops a part of a frame; the three extra frames make up for it and give the radio
    // time to notice that the sound has ended.
    p.Frames(static_cast<int>(clip / PickupWorld::FRAME) + 3);
    EXPECT_FALSE(o->ActiveSelf());
    EXPECT_EQ(radio->TimesCollected(), 1);
}

TEST(RadioPickup, WithoutASoundGoesAtOnce) {
    PickupWorld p;
    SceneObject* o = p.Scene().Instantiate(*p.w.T("Radio Pickup"), glm::vec3(5, 0, 5), glm::quat(1, 0, 0, 0));
    auto* radio = o->GetComponent<Radio>();
    // With no clip there is nothing to wait for, so the object has to be inactive as soon as the
    // touch returns, without another frame.
    radio->m_audio->clip = nullptr;
    p.Frames(1);
    radio->RaiseTriggerEntered(*p.w.player);
    EXPECT_EQ(p.Posted(EVENT_TYPE::ON_RADIO_COLLECTED), 1);
    EXPECT_FALSE(o->ActiveSelf());
}

// ---- who may touch ------------------------------------------------------------

TEST(PickupTouch, OnlyAColliderTaggedPlayerCounts) {
    PickupWorld p;
    p.w.health->TakeDamage(50.0f, nullptr);  // so health would be taken
    auto* coin = p.Drop<CoinPowerup>("Coin Pickup");
    auto* health = p.Drop<HealthPowerUp>("Health Pickup");
    SceneObject* radioObj = p.Scene().Instantiate(*p.w.T("Radio Pickup"), glm::vec3(5, 0, 5), glm::quat(1, 0, 0, 0));
    p.w.gameManager->m_IsRadioAvaliable = true;
    SceneObject* weaponObj = p.pool->GetPooledObject(p.w.T("Weapon Pickup shotgun"));
    weaponObj->SetActive(true);
    p.Frames(1);
    // Held by their common base, so one loop can raise the same touch on all four kinds.
    std::vector<Component*> touched = {coin, health, radioObj->GetComponent<Radio>(),
                                       weaponObj->GetComponent<GameplayWeapon>()};
    SceneObject* other = p.Scene().CreateObject("Other");
    // The tag has to match exactly: a lower-case first letter or a trailing space is enough to be
    // refused.
    for (const char* tag : {"Untagged", "Enemy Walker", "player", "Player "}) {
        SCOPED_TRACE(tag);
        other->SetTag(tag);
        for (Component* c : touched) c->RaiseTriggerEntered(*other);
        EXPECT_EQ(p.Score(), 0);
        EXPECT_TRUE(coin->Owner()->ActiveSelf());
        EXPECT_EQ(p.Posted(EVENT_TYPE::HEALTH_PICKEDUP), 0);
        // The ring would go off even at a touch that doesn't heal, so a ring still on shows that
        // the touch was ignored altogether.
        EXPECT_TRUE(Ring(health)->ActiveSelf());
        EXPECT_EQ(p.Posted(EVENT_TYPE::ON_RADIO_COLLECTED), 0);
        EXPECT_TRUE(p.w.gameManager->m_IsRadioAvaliable);
        EXPECT_FALSE(weaponObj->GetComponent<GameplayWeapon>()->Taken());
    }
    // The player does take each.
    for (Component* c : touched) c->RaiseTriggerEntered(*p.w.player);
    // The counterpart to the checks above, which pickups that never react at all would pass too.
    EXPECT_GT(p.Score(), 0);
    EXPECT_EQ(p.Posted(EVENT_TYPE::HEALTH_PICKEDUP), 1);
    EXPECT_EQ(p.Posted(EVENT_TYPE::ON_RADIO_COLLECTED), 1);
    EXPECT_TRUE(weaponObj->GetComponent<GameplayWeapon>()->Taken());
}

// A body walking into the trigger, as in play: the templates' layers and
// triggers let the player's capsule through to the touch.
TEST(PickupTouch, APlayerBodyWalkingInCollectsACoinAnUntaggedOneDoesNot) {
    for (const char* tag : {"Player", "Untagged"}) {
        SCOPED_TRACE(tag);
        PickupWorld p;
        auto* coin = p.Drop<CoinPowerup>("Coin Pickup", glm::vec3(0.0f, 1.0f, 3.0f));
        coin->Amount = 7.0f;
        SceneObject* walker = p.Scene().CreateObject("Walker");
        walker->SetTag(tag);
        walker->SetLayer(Layers::NameToLayer("Player"));
        // Kept inactive while the capsule and the body are set up, so neither takes part with
        // half-set values.
        walker->SetActive(false);
        auto* capsule = walker->AddComponent<Collider>();
        capsule->shape = Collider::Shape::CAPSULE;
        // Half of the 1.8 height, so the capsule stands on the walker's position and reaches from
        // 0 to 1.8. The coin at height 1 lies within it.
        capsule->center = glm::vec3(0, 0.9f, 0);
        capsule->radius = 0.4f;
        capsule->height = 1.8f;
        auto* body = walker->AddComponent<Rigidbody>();
        body->isKinematic = true;
        walker->SetActive(true);
        // Walks from z = 0 to z = 6 in steps of 0.1, past the coin at z = 3. The steps are much
        // shorter than the capsule's radius of 0.4, so the walker can't jump over the coin between
        // two frames.
        for (int i = 0; i <= 60; ++i) {
            walker->GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, 0.1f * static_cast<float>(i)));
            p.Frames(1);
        }
        const bool player = std::string(tag) == "Player";
        EXPECT_EQ(p.Score(), player ? 7 : 0);
        EXPECT_EQ(coin->Owner()->ActiveSelf(), !player);
    }
}

// ---- fires ---------------------------------------------------------------------

TEST(PutOnFire, LightsOnlyUntaggedSceneryThatIsNotAlreadyBurning) {
    PickupWorld p;
    SceneObject* flames = p.Scene().CreateObject("Flames");
    auto* starter = flames->AddComponent<PutOnFire>();
    struct Case {
        const char* tag;
        int posts;
    };
    // The last case shows that any other tag keeps an object from being lit, not only those of the
    // player and the enemies.
    const Case cases[] = {{"Untagged", 1}, {"Player", 0}, {"Enemy Walker", 0}, {"Coin", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        SceneObject* target = p.Scene().CreateObject(std::string("Target ") + c.tag);
        target->SetTag(c.tag);
        // Posts add up over all the cases in this world, so each case compares with the count
        // before its own hit.
        const int before = p.Posted(EVENT_TYPE::ENVIRONMENT_ON_FIRE);
        starter->RaiseParticleHit(*target);
        EXPECT_EQ(p.Posted(EVENT_TYPE::ENVIRONMENT_ON_FIRE) - before, c.posts);
        // Nothing was posted for these, so the last sender and parameter would still be those of
        // the untagged target.
        if (c.posts == 0) continue;
        EXPECT_EQ(p.w.lastSender[EVENT_TYPE::ENVIRONMENT_ON_FIRE], starter);
        const auto* param = std::get_if<Handle<SceneObject>>(&p.w.lastParam[EVENT_TYPE::ENVIRONMENT_ON_FIRE]);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->Get(), target);
        // The game manager's list is what tells later hits that the target already burns: three
        // hits in all, one post.
        EXPECT_TRUE(p.w.gameManager->IsOnFire(target));
        // Listed as burning: further hits light nothing.
        starter->RaiseParticleHit(*target);
        starter->RaiseParticleHit(*target);
        EXPECT_EQ(p.Posted(EVENT_TYPE::ENVIRONMENT_ON_FIRE) - before, 1);
    }
}

// ---- summary ---------------------------------------------------------------------

TEST(PickupSummary, CountsTheWholeCoinsAndRadiosOfThisLevel) {
    PickupWorld p;
    nlohmann::json fresh;
    // Reading a missing key here would give null, which is not equal to 0, so both counts have to
    // be written even when nothing was collected.
    WritePickupSummary(p.E(), fresh);
    EXPECT_EQ(fresh["coinsCollected"], 0);
    EXPECT_EQ(fresh["radios"], 0);

    // Two coins, one of them taken twice (handed out again by the pool).
    auto* a = p.Drop<CoinPowerup>("Coin Pickup");
    auto* b = p.Drop<CoinPowerup>("Coin Pickup");
    ASSERT_NE(a, b);
    // Fractions are dropped at each touch and not from the sum: 2 + 10 + 2 makes 14, while 2.6 +
    // 10 + 2.6 cut at the end would make 15.
    a->Amount = 2.6f;
    b->Amount = 10.0f;
    p.Frames(1);
    a->RaiseTriggerEntered(*p.w.player);
    b->RaiseTriggerEntered(*p.w.player);
    auto* again = p.Drop<CoinPowerup>("Coin Pickup");
    // The same copy is taken twice, so what it has collected must survive its return to the pool,
    // and so must the amount of 2.6 set above.
    ASSERT_EQ(again, a);
    p.Frames(1);
    a->RaiseTriggerEntered(*p.w.player);
    SceneObject* radio = p.Scene().Instantiate(*p.w.T("Radio Pickup"), glm::vec3(5, 0, 5), glm::quat(1, 0, 0, 0));
    p.Frames(1);
    radio->GetComponent<Radio>()->RaiseTriggerEntered(*p.w.player);

    nlohmann::json s;
    WritePickupSummary(p.E(), s);
    EXPECT_EQ(s["coinsCollected"], 14);
    EXPECT_EQ(s["coinsCollected"], p.Score());
    EXPECT_EQ(s["radios"], 1);
}

TEST(PickupSummary, WritesNothingOutsideALevel) {
    EnemyWorld w;
    // Starts as an empty object, so even a count of zero, as written for a new level, would show
    // up as a key.
    nlohmann::json s = nlohmann::json::object();
    WritePickupSummary(w.E(), s);
    EXPECT_TRUE(s.empty());
}

}  // namespace
}  // namespace bt::test
