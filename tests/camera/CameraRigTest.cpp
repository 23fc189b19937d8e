// The level's camera rig: following the player with the aim lead, shaking on
// deaths and on request, and the real-time flight to a special power-up.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "camera/CameraComponents.h"
#include "camera/CameraFly.h"
#include "camera/CameraFollow.h"
#include "camera/CameraShake.h"
#include "core/CoreComponents.h"
#include "core/EventManager.h"
#include "core/ICameraShake.h"
#include "host/Published.h"
#include "host/Random.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/tween/TweenSystem.h"
#include "host/ui/Text.h"
#include "player/JoystickRotate.h"

namespace bt {
namespace {

class CameraRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreComponents();
        RegisterCameraComponents();
        EventManager::Instance.Reset();
        Scene& s = e.GetScene();
        bus = s.CreateObject("Bus")->AddComponent<EventManager>();
        player = s.CreateObject("Player");
        player->SetTag("Player");
        // The aim stick is read, never run: its object stays inactive and the
        // test writes its deflection (travel radius 1, so H and V are raw).
        SceneObject* stickObj = s.CreateObject("AimStick");
        stickObj->SetActive(false);
        aim = stickObj->AddComponent<JoystickRotate>();
        aim->R = 1.0f;
        aim->_r = 1.0f;
        JoystickRotate::instance = aim;
        rig = s.CreateObject("Rig");
        rig->GetTransform().SetPosition({0, 20, -10});
        e->Time().SetFixedDeltaTime(0.02f);
    }
    void TearDown() override { JoystickRotate::instance.Reset(); }

    CameraFollow* MakeFollow(float aimOffset) {
        auto* f = rig->AddComponent<CameraFollow>();
        f->m_targetTransform = player;
        f->m_aimOffset = aimOffset;
        return f;
    }
    glm::vec3 RigPos() const { return rig->GetTransform().Position(); }

    test::TestEngine e;
    EventManager* bus = nullptr;
    SceneObject* player = nullptr;
    SceneObject* rig = nullptr;
    JoystickRotate* aim = nullptr;
};

TEST_F(CameraRigTest, FollowClosesTenPercentAFrameAndSettlesAtTheOffset) {
    MakeFollow(4.0f);
    e.Frames(1);  // first frame takes the offset (0, 20, -10)
    player->GetTransform().SetPosition({10, 0, 0});
    e.Frames(1);
    // Speed 5 x step 0.02: a tenth of the way to (10, 20, -10).
    EXPECT_NEAR(RigPos().x, 1.0f, 1e-4f);
    e.Frames(400);
    EXPECT_NEAR(glm::distance(RigPos(), glm::vec3(10, 20, -10)), 0.0f, 1e-3f);
}

TEST_F(CameraRigTest, AimLeadIsTheSameDistanceForAnyDeflection) {
    MakeFollow(4.0f);
    e.Frames(1);
    struct Case {
        glm::vec2 stick;
        glm::vec3 lead;
    };
    const Case cases[] = {{{0.1f, 0.0f}, {4, 0, 0}}, {{1.0f, 0.0f}, {4, 0, 0}}, {{0.0f, -0.5f}, {0, 0, -4}},
                          {{0.3f, 0.3f}, {2.8284f, 0, 2.8284f}}, {{0.0f, 0.0f}, {0, 0, 0}}};
    for (const Case& c : cases) {
        aim->_h = c.stick.x;
        aim->_v = c.stick.y;
        e.Frames(500);
        const glm::vec3 expected = glm::vec3(0, 20, -10) + c.lead;
        EXPECT_NEAR(glm::distance(RigPos(), expected), 0.0f, 1e-3f) << c.stick.x << "," << c.stick.y;
    }
}

TEST_F(CameraRigTest, FollowSlowsWithTheSlowMotionStep) {
    MakeFollow(0.0f);
    e.Frames(1);
    e->Time().SetFixedDeltaTime(0.002f);  // slow motion shortens the physics step
    player->GetTransform().SetPosition({10, 0, 0});
    e.Frames(1);
    EXPECT_NEAR(RigPos().x, 0.1f, 1e-4f);
}

TEST_F(CameraRigTest, ShakeIsPublishedRunsForItsTimeAndLeavesGameplayDrawsAlone) {
    SceneObject* cam = e.GetScene().CreateObject("Camera");
    cam->GetTransform().SetParent(&rig->GetTransform(), false);
    cam->AddComponent<CameraShake>();
    e.Frames(1);
    ASSERT_NE(Published<ICameraShake>::Get(), nullptr);

    Random gameplay = e->Rng();  // the gameplay stream as it stands before any shake
    bus->PostNotification(EVENT_TYPE::ENEMY_DEAD, nullptr);
    Published<ICameraShake>::Get()->Shake(5.0f, 1.0f, 3.0f);
    e.Frames(10);
    EXPECT_GT(glm::length(cam->GetTransform().LocalPosition()), 1e-3f);
    e.Frames(60);  // both shakes are over: the camera stays where they left it
    const glm::vec3 left = cam->GetTransform().LocalPosition();
    e.Frames(10);
    EXPECT_EQ(cam->GetTransform().LocalPosition(), left);
    EXPECT_EQ(e->Rng().Range(0, 1 << 30), gameplay.Range(0, 1 << 30));

    e.GetScene().Destroy(cam);
    e.Frames(1);
    EXPECT_EQ(Published<ICameraShake>::Get(), nullptr);
}

TEST_F(CameraRigTest, ThreeDeathsInOneFrameShakeSideBySideAndALongShakeOutlivesItsAmplitude) {
    SceneObject* cam = e.GetScene().CreateObject("Camera");
    cam->GetTransform().SetParent(&rig->GetTransform(), false);
    auto* shake = cam->AddComponent<CameraShake>();
    e.Frames(1);
    for (int i = 0; i < 3; ++i) bus->PostNotification(EVENT_TYPE::ENEMY_DEAD, nullptr);
    EXPECT_EQ(e->Routines().RunningCount(shake), 3);
    e.Frames(40);  // 0.5 s at 60 frames a second: all three are over
    EXPECT_EQ(e->Routines().RunningCount(shake), 0);

    // Amplitude 0.2 for 1 s: it passes zero after 0.2 s and the shake goes on.
    shake->Shake(0.2f, 1.0f, 3.0f);
    e.Frames(30);
    EXPECT_EQ(e->Routines().RunningCount(shake), 1);
    const glm::vec3 before = cam->GetTransform().LocalPosition();
    e.Frames(5);
    EXPECT_NE(cam->GetTransform().LocalPosition(), before);
    e.Frames(40);
    EXPECT_EQ(e->Routines().RunningCount(shake), 0);
}

TEST_F(CameraRigTest, FlightToASpecialPowerUpTakesThreeRealSecondsEvenWhilePaused) {
    TweenSystem tweens{*e};
    CameraFollow* follow = MakeFollow(0.0f);
    SceneObject* labelBox = e.GetScene().CreateObject("Label");
    Text* label = labelBox->AddComponent<Text>();
    labelBox->SetActive(false);
    auto* fly = rig->AddComponent<CameraFly>();
    fly->m_WeaponNameText = label;
    fly->m_weaponTextObj = labelBox;
    int backs = 0;
    struct Counter : Component {
        static void Reflect(Fields<Counter>&) {}
    };
    Counter* listener = e.GetScene().CreateObject("Listener")->AddComponent<Counter>();
    bus->AddListener(EVENT_TYPE::CAMERA_BACK, OnEvent(listener, [&](EVENT_TYPE, Component*, const EventParam&) { ++backs; }));
    e.Frames(2);

    SceneObject* powerUp = e.GetScene().CreateObject("PowerUp");
    powerUp->SetTag("Minigun");
    powerUp->GetTransform().SetPosition({30, 0, 30});
    e->Time().SetTimeScale(1e-6f);  // paused
    bus->PostNotification(EVENT_TYPE::SPECIAL_POWERUP_POOLED, nullptr, Handle<SceneObject>(powerUp));
    EXPECT_FALSE(follow->Enabled());
    EXPECT_EQ(label->text, "Minigun");
    e.Frames(62);  // a little over one second out
    EXPECT_NEAR(glm::distance(RigPos(), glm::vec3(30, 20, 20)), 0.0f, 1.0f);
    EXPECT_TRUE(labelBox->ActiveSelf());
    e.Frames(60);  // the shake ends and the flight back begins
    EXPECT_EQ(backs, 1);
    e.Frames(64);
    EXPECT_TRUE(follow->Enabled());
    EXPECT_FALSE(labelBox->ActiveSelf());
    EXPECT_NEAR(glm::distance(RigPos(), glm::vec3(0, 20, -10)), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace bt
