// Effect helpers: particle attraction, trail clearing, timed sub-effects.

#include <gtest/gtest.h>

#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/particles/ParticleSimulation.h"
#include "host/particles/ParticleSystem.h"
#include "host/particles/TrailRenderer.h"
#include "host/render/Camera.h"
#include "host/render/MeshRenderer.h"
#include "presentation/EffectController.h"
#include "presentation/OverrideParentRotation.h"
#include "presentation/RenderEffect.h"
#include "presentation/ParticleRewind.h"
#include "presentation/PresentationComponents.h"
#include "presentation/TrailFix.h"

namespace bt {
namespace {

// Each test gets its own engine, built with the fixture. The presentation component types are
// registered before the test body runs, and the tests then add components directly, step frames
// and read the results back.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterPresentationComponents(); }
    test::TestEngine e;
};

// The pull is speed times frame time: 60 frames at 60 a second are one second, so speed 10 takes
// the particle from x = 30 to x = 20.
TEST_F(EffectsTest, ParticlesMoveTowardsTheTargetAtMostAtTheirSpeed) {
    SceneObject* o = e.GetScene().CreateObject("Fx");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->Stop(true);
    ps->SetMaxParticles(4);
    auto* rewind = o->AddComponent<ParticleRewind>();
    rewind->m_speed = 10.0f;
    rewind->target = e.GetScene().CreateObject("Target");
    std::vector<Particle> seed(2);
    seed[0].position = {30, 0, 0};
    seed[1].position = {0, 0, 0};  // already at the target
    // With no velocity of their own and far more life than the one second played, the particles
    // can be moved only by the pull and neither expires before the check.
    for (auto& p : seed) {
        p.velocity = glm::vec3(0.0f);
        p.lifetime = p.remainingLifetime = 100.0f;
    }
    ps->SetParticles(seed);
    e.Frames(60);
    std::vector<Particle> now(4);
    ASSERT_EQ(ps->GetParticles(now), 2u);
    // One frame's step is 10 / 60, about 0.17, so the 0.05 tolerance also catches a single step
    // too many or too few.
    EXPECT_NEAR(now[0].position.x, 20.0f, 0.05f);
    // The exact compare also covers the zero distance: a direction normalized from it would give
    // NaN, which equals nothing.
    EXPECT_EQ(now[1].position, glm::vec3(0.0f));
    // A larger system gets a larger work buffer on the next frame.
    ps->SetMaxParticles(64);
    e.Frames(1);
    EXPECT_GE(rewind->m_Particles.size(), 64u);
}

TEST_F(EffectsTest, APooledTrailStartsEmptyAfterReactivation) {
    // The simulation is local to the test while the engine belongs to the fixture and outlives it,
    // so it has to be removed again before the test body ends.
    ParticleSimulation sim(*e);
    e->AddSystem(&sim, SystemSlot::PARTICLES);
    SceneObject* o = e.GetScene().CreateObject("Bullet");
    auto* trail = o->AddComponent<TrailRenderer>();
    o->AddComponent<TrailFix>();
    trail->minVertexDistance = 0.01f;
    for (int i = 0; i < 10; ++i) {
        o->GetTransform().Translate({1, 0, 0});
        e.Frames(1);
    }
    ASSERT_GT(trail->Points().size(), 0u);
    o->SetActive(false);
    o->GetTransform().SetPosition({100, 0, 100});
    o->SetActive(true);
    // No frame runs between the reactivation and this check, so the trail must be emptied during
    // SetActive itself. Points left over would draw a streak from the old place to the new one.
    EXPECT_EQ(trail->Points().size(), 0u);
    e->RemoveSystem(&sim);
}

TEST_F(EffectsTest, SubEffectsComeInTimeOrderNamedByTheirIndex) {
    const Template* a = e->Templates().Add("A", nlohmann::json::parse(R"({"name": "A", "tag": "A"})"));
    const Template* b = e->Templates().Add("B", nlohmann::json::parse(R"({"name": "B", "tag": "B"})"));
    const Template* c = e->Templates().Add("C", nlohmann::json::parse(R"({"name": "C", "tag": "C"})"));
    SceneObject* o = e.GetScene().CreateObject("Combo");
    // Kept inactive while the list is filled, so the controller first becomes active with all
    // three entries in place.
    o->SetActive(false);
    auto* ec = o->AddComponent<EffectController>();
    // The entries are deliberately out of time order: A at 0.5 s, B at 0 s, C at 1 s. The children
    // must come out as B, A, C and be named 0, 1, 2 by that order, not by their place in this
    // list.
    ec->m_kEffectGenList.resize(3);
    ec->m_kEffectGenList[0].m_fTimeSec = 0.5f;
    ec->m_kEffectGenList[0].m_goEffect = a;
    ec->m_kEffectGenList[1].m_fTimeSec = 0.0f;
    ec->m_kEffectGenList[1].m_goEffect = b;
    ec->m_kEffectGenList[1].m_goPos = {1, 2, 3};
    ec->m_kEffectGenList[2].m_fTimeSec = 1.0f;
    ec->m_kEffectGenList[2].m_goEffect = c;
    o->SetActive(true);
    // 70 frames are about 1.17 s, just past the last entry's time.
    e.Frames(70);
    Transform& t = o->GetTransform();
    ASSERT_EQ(t.ChildCount(), 3);
    EXPECT_EQ(t.GetChild(0)->Owner()->Tag(), "B");
    EXPECT_EQ(t.GetChild(0)->Owner()->Name(), "0");
    EXPECT_EQ(t.GetChild(1)->Owner()->Tag(), "A");
    EXPECT_EQ(t.GetChild(1)->Owner()->Name(), "1");
    EXPECT_EQ(t.GetChild(2)->Owner()->Tag(), "C");
    EXPECT_EQ(t.GetChild(2)->Owner()->Name(), "2");
    EXPECT_EQ(t.GetChild(0)->Position(), glm::vec3(1, 2, 3));
    // Moving an instance is copied back into its entry.
    t.GetChild(0)->SetPosition({5, 5, 5});
    e.Frames(1);
    // B was filled in as entry 1 but is read here as entry 0, so the list itself is now in time
    // order and a child's name is the index of its entry.
    EXPECT_EQ(ec->m_kEffectGenList[0].m_goPos, glm::vec3(5, 5, 5));
}

TEST_F(EffectsTest, BillboardsFaceTheCameraTheirWay) {
    SceneObject* cam = e.GetScene().CreateObject("Camera");
    cam->AddComponent<Camera>();
    // The steep pitch tells the two types apart: the camera's forward has y = -sin 70, about
    // -0.94, while the vertical billboard's must stay 0. Under a level camera both checks would
    // pass for either type.
    cam->GetTransform().SetEulerAngles({70, 30, 0});  // looking steeply down
    auto make = [&](RenderBillBoardType type) {
        SceneObject* o = e.GetScene().CreateObject("Sprite");
        o->AddComponent<MeshRenderer>();
        auto* r = o->AddComponent<RenderEffect>();
        r->m_BillBoardType = type;
        return r;
    };
    RenderEffect* normal = make(RenderBillBoardType::Normal);
    RenderEffect* vertical = make(RenderBillBoardType::Vertical);
    e.Frames(1);
    const glm::vec3 camForward = cam->GetTransform().Forward();
    EXPECT_NEAR(glm::dot(normal->GetTransform().Forward(), camForward), 1.0f, 1e-4f);  // tilts with the camera
    EXPECT_NEAR(vertical->GetTransform().Up().y, 1.0f, 1e-4f);                        // stays upright
    EXPECT_NEAR(vertical->GetTransform().Forward().y, 0.0f, 1e-4f);
    // Entries beyond the renderer's one material are dropped; a missing one is added.
    normal->m_MaterialEffects.resize(3);
    normal->RefreshMaterial();
    EXPECT_EQ(normal->m_MaterialEffects.size(), 1u);
    normal->m_MaterialEffects.clear();
    normal->RefreshMaterial();
    EXPECT_EQ(normal->m_MaterialEffects.size(), 1u);
}

TEST_F(EffectsTest, ALabelLooksAlongTheCameraWhateverItsParentDoes) {
    SceneObject* cam = e.GetScene().CreateObject("Camera");
    cam->AddComponent<Camera>();
    cam->GetTransform().SetEulerAngles({55, 0, 0});
    SceneObject* body = e.GetScene().CreateObject("Body");
    SceneObject* label = e.GetScene().CreateObject("Label", &body->GetTransform());
    label->AddComponent<OverrideParentRotation>();
    // The parent turns and rolls after the label is attached, so a label that merely inherited its
    // rotation would fail. Only the forward direction is compared; a roll about it would go
    // unnoticed.
    body->GetTransform().SetEulerAngles({0, 120, 15});
    e.Frames(1);
    EXPECT_NEAR(glm::dot(label->GetTransform().Forward(), cam->GetTransform().Forward()), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace bt
