// Motion behaviours of pickups and effects.

#include <gtest/gtest.h>

#include <functional>

#include "core/CoreComponents.h"
#include "core/EventManager.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "presentation/CallOnCreate.h"
#include "presentation/DestroyByTime.h"
#include "presentation/FixRotation.h"
#include "presentation/PingPongMotion.h"
#include "presentation/PingPongSimple.h"
#include "presentation/PresentationComponents.h"
#include "presentation/Rotate.h"
#include "presentation/TranslateRotate.h"
#include "presentation/TreeModificator.h"

namespace bt {
namespace {

// Runs each pickup or effect behaviour inside a small engine of its own and checks what it does to
// position, rotation, scale or the active flag. SetUp registers the component types and puts a new
// event bus in the scene. Each test then builds its objects, sets their fields, steps frames of
// 1/60 s and compares the transform with values worked out by hand. Behaviours that read their
// fields on activation have to be built inactive, filled in and activated afterwards.
class MotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreComponents();
        RegisterPresentationComponents();
        // Instance is static and outlives the engine of one test, so it is cleared before this
        // test's bus is created.
        EventManager::Instance.Reset();
        e.GetScene().CreateObject("Bus")->AddComponent<EventManager>();
    }
    // With active false the component is added to an inactive object, so the caller can set fields
    // first and start it later through Owner()->SetActive(true).
    template <typename T>
    T* Make(const char* name, bool active = true) {
        SceneObject* o = e.GetScene().CreateObject(name);
        o->SetActive(active);
        return o->AddComponent<T>();
    }
    test::TestEngine e;
};

TEST_F(MotionTest, PingPongFirstMovesAgainstItsDirectionThenBackWhileTurning) {
    auto* m = Make<PingPongMotion>("Coin");
    m->MoveDir = {0, 1, 0};
    m->Speed = 1.0f;
    m->TravelDistance = 0.5f;
    m->rotationSpeed = 90.0f;
    float lowest = 0.0f, highestAfterLow = -1.0f;
    bool reachedLow = false;
    // 240 frames are 4 s, ample for travelling 0.5 out and back at speed 1.
    for (int i = 0; i < 60 * 4; ++i) {
        e.Frames(1);
        const float y = m->GetTransform().Position().y;
        lowest = std::min(lowest, y);
        if (y < -0.45f) reachedLow = true;
        // The maximum counts only from the low point on. The start at height 0 would otherwise
        // meet the check below without any return trip.
        if (reachedLow) highestAfterLow = std::max(highestAfterLow, y);
    }
    EXPECT_NEAR(lowest, -0.5f, 0.03f);
    EXPECT_TRUE(reachedLow);
    EXPECT_NEAR(highestAfterLow, 0.0f, 0.05f);
    EXPECT_GT(std::abs(m->GetTransform().EulerAngles().y), 1.0f);
}

TEST_F(MotionTest, CosmeticMotionsDrawFromTheirOwnStreamsOnly) {
    struct Case {
        const char* what;
        CosmeticStream stream;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"tree dressing", CosmeticStream::DRESSING,
         [&] {
             auto* t = Make<TreeModificator>("Tree");
             t->YrotationRange = {0, 360};
             t->ScaleRange = {0.8f, 1.2f};
             t->Modify();
         }},
        {"drift offset", CosmeticStream::TWEENS,
         [&] {
             // No frame runs in this case, so the draw has to come from the activation itself, and
             // the offset range must be set before it.
             SceneObject* o = e.GetScene().CreateObject("Ember");
             o->SetActive(false);
             auto* d = o->AddComponent<TranslateRotate>();
             d->minDirectionOffset = -1.0f;
             d->maxDirectionOffset = 1.0f;
             o->SetActive(true);
         }},
        {"bobbing phase", CosmeticStream::TWEENS,
         [&] {
             Make<PingPongMotion>("Coin");
             e.Frames(1);
         }},
    };
    for (const Case& c : cases) {
        // These are copies, so drawing from them later leaves the engine's own generators where
        // they are. An equal next number before and after the action means that stream was not
        // used, a different one that it was.
        Random play = e->Rng();
        Random cosmetic = e->CosmeticRng(c.stream);
        c.act();
        Random playNow = e->Rng(), cosmeticNow = e->CosmeticRng(c.stream);
        EXPECT_EQ(playNow.NextU64(), play.NextU64()) << c.what;
        EXPECT_NE(cosmeticNow.NextU64(), cosmetic.NextU64()) << c.what;
    }
}

TEST_F(MotionTest, CollectingTheWeaponStopsItsOwnMotionOnly) {
    auto* mine = Make<PingPongMotion>("Pickup");
    auto* other = Make<PingPongMotion>("OtherPickup");
    for (auto* m : {mine, other}) {
        m->MoveDir = {0, 1, 0};
        m->Speed = 1.0f;
        m->TravelDistance = 0.5f;
    }
    e.Frames(90);
    // The notification names a component as its sender, not an object. This one only has to sit on
    // the same object as the motion that should stop.
    auto* sender = mine->Owner()->AddComponent<Rotate>();  // a component on the collected object
    EventManager::Instance->PostNotification(EVENT_TYPE::WEAPON_PICKED_UP, sender, EventParam(int32_t{3}));
    const glm::vec3 stoppedAt = mine->GetTransform().Position();
    const glm::vec3 otherAt = other->GetTransform().Position();
    sender->SetEnabled(false);
    e.Frames(30);
    EXPECT_EQ(mine->GetTransform().Position(), stoppedAt);
    EXPECT_NE(other->GetTransform().Position(), otherAt);
}

TEST_F(MotionTest, SineModeStartsFromTheCurrentPositionOnEachEnable) {
    auto* s = Make<PingPongSimple>("Bob", false);
    s->IsSinWave = true;
    s->MoveDir = {0, 1, 0};
    s->TravelDistance = 2.0f;
    s->Owner()->GetTransform().SetPosition({5, 1, 0});
    s->Owner()->SetActive(true);
    e.Frames(30);
    const float y = s->GetTransform().Position().y;
    // 30 frames are 0.5 s, so the height is the starting 1 plus 2 * sin(0.5), about 1.96.
    EXPECT_NEAR(y, 1.0f + 2.0f * std::sin(30.0f / 60.0f), 0.05f);
    s->Owner()->SetActive(false);
    s->Owner()->SetActive(true);
    // A new cycle from where it stood: one step inside the enabling call
    // (the previous frame's time), one in the frame.
    e.Frames(1);
    // Two steps from the new base add 2 * sin(2/60), about 0.067. One step more or less shifts
    // that by about 0.033, well outside the tolerance.
    EXPECT_NEAR(s->GetTransform().Position().y, y + 2.0f * std::sin(2.0f / 60.0f), 0.005f);
}

TEST_F(MotionTest, DestroyByTimeHidesAfterEachActivationAndRestartsWhenHiddenEarly) {
    auto* d = Make<DestroyByTime>("Fx", false);
    d->timeToDestroy = 1.0f;
    d->Owner()->SetActive(true);
    e.Frames(50);
    d->Owner()->SetActive(false);  // hidden early by something else
    d->Owner()->SetActive(true);
    // 100 frames have now passed since the first activation, more than the 1 s limit, but only 50
    // (0.83 s) since the second. Still being active shows that the time started over.
    e.Frames(50);
    EXPECT_TRUE(d->Owner()->ActiveSelf());
    // 62 frames since the second activation are 1.03 s, just past the limit.
    e.Frames(12);
    EXPECT_FALSE(d->Owner()->ActiveSelf());
    EXPECT_NE(e.GetScene().FindByPath("Fx"), nullptr);  // hidden, not deleted
}

TEST_F(MotionTest, SmallBehaviours) {
    auto* r = Make<Rotate>("Spinner");
    r->GetTransform().SetEulerAngles({10, 0, 0});
    e.Frames(30);  // the first frame reads the angles and already turns
    // No speed is set here, so this also pins the default: 50 degrees in half a second is 100
    // degrees per second.
    EXPECT_NEAR(r->GetTransform().EulerAngles().y, 50.0f, 0.1f);
    EXPECT_NEAR(r->GetTransform().EulerAngles().x, 10.0f, 0.01f);

    auto* f = Make<FixRotation>("Upright");
    f->GetTransform().SetEulerAngles({30, 45, 20});
    e.Frames(1);
    const glm::vec3 up = f->GetTransform().Up();
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    // The tilt about x and z is taken out while the heading of 45 degrees stays.
    EXPECT_NEAR(f->GetTransform().EulerAngles().y, 45.0f, 1.0f);

    auto* t = Make<TreeModificator>("Tree");
    t->YrotationRange = {10, 20};
    t->ScaleRange = {2, 3};
    t->Modify();
    const float yaw = t->GetTransform().EulerAngles().y;
    EXPECT_GE(yaw, 10.0f - 1e-3f);
    EXPECT_LE(yaw, 20.0f + 1e-3f);
    const glm::vec3 s = t->GetTransform().LocalScale();
    EXPECT_EQ(s.x, s.y);
    EXPECT_GE(s.x, 2.0f);
    EXPECT_LE(s.x, 3.0f);
}

TEST_F(MotionTest, ATreeDressedByItsDataTakesItsTurnAndSizeOnce) {
    const Template* t = e->Templates().Add("Tree", nlohmann::json::parse(R"({"name": "Tree", "components": [
        {"type": "TreeModificator", "fields": {"YrotationRange": [40, 50], "ScaleRange": [2, 2]}},
        {"type": "CallOnCreate", "fields": {"component": "TreeModificator", "operation": "Modify"}}]})"));
    // Nothing here calls Modify directly: the CallOnCreate entry names the component and the
    // operation. Equal ends in ScaleRange fix the size at 2, so a second run that multiplied the
    // size would show up as 4.
    SceneObject* tree = e.GetScene().Instantiate(*t);
    e.Frames(3);
    EXPECT_FLOAT_EQ(tree->GetTransform().LocalScale().x, 2.0f);
    const float yaw = tree->GetTransform().EulerAngles().y;
    EXPECT_GE(yaw, 40.0f - 1e-3f);
    EXPECT_LE(yaw, 50.0f + 1e-3f);
}

}  // namespace
}  // namespace bt
