// The render components: which renderers, camera and light the renderer
// sees as objects are enabled, disabled, pooled and destroyed, and data
// binding of their fields.

#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/render/Camera.h"
#include "host/render/Light.h"
#include "host/render/MeshRenderer.h"
#include "host/render/RenderComponents.h"

namespace {

using bt::Camera;
using bt::MeshRenderer;

// Searches by pointer alone and doesn't rely on the list's order, which may change when a renderer
// is removed.
bool Listed(const MeshRenderer* r) {
    const auto& l = MeshRenderer::Enabled();
    return std::find(l.begin(), l.end(), r) != l.end();
}

class RenderComponentsTest : public ::testing::Test {
protected:
    bt::test::TestEngine engine;
    // Bound from engine, so it must stay declared after it: members are initialised in the order
    // of declaration.
    bt::Scene& scene = engine.GetScene();
};

TEST_F(RenderComponentsTest, RendererListFollowsEnabledActiveAndDestroyed) {
    bt::SceneObject* parent = scene.CreateObject("Zombie");
    bt::SceneObject* a = scene.CreateObject("Torso", &parent->GetTransform());
    bt::SceneObject* b = scene.CreateObject("Head", &parent->GetTransform());
    auto* ra = a->AddComponent<MeshRenderer>();
    auto* rb = b->AddComponent<MeshRenderer>();
    auto* rc = scene.CreateObject("Crate")->AddComponent<MeshRenderer>();
    EXPECT_TRUE(Listed(ra) && Listed(rb) && Listed(rc));
    // The exact count needs the shared list to be empty when the test starts, so renderers of an
    // earlier test's engine must have left it.
    EXPECT_EQ(MeshRenderer::Enabled().size(), 3u);

    ra->SetEnabled(false);  // faded to nothing
    EXPECT_FALSE(Listed(ra));
    EXPECT_TRUE(Listed(rb) && Listed(rc)) << "swap-removal keeps the others";
    ra->SetEnabled(true);
    EXPECT_TRUE(Listed(ra));

    // Only the parent is switched off. Its children's renderers must leave the list although their
    // own enabled flags stay set, and must return when the parent does.
    parent->SetActive(false);  // back in the pool
    EXPECT_FALSE(Listed(ra));
    EXPECT_FALSE(Listed(rb));
    EXPECT_TRUE(Listed(rc));
    parent->SetActive(true);
    EXPECT_TRUE(Listed(ra) && Listed(rb));
    EXPECT_EQ(MeshRenderer::Enabled().size(), 3u) << "no duplicates after re-activation";

    // Destroying the parent takes both children with it. A frame runs before the list is read, so
    // the test doesn't require removal within the call itself. From here on ra and rb may dangle,
    // which is why the count is checked and not the two pointers.
    scene.Destroy(parent);
    engine.Frames(1);
    EXPECT_EQ(MeshRenderer::Enabled().size(), 1u);
    EXPECT_TRUE(Listed(rc));
}

// Walks through the fallback: no camera gives null, no flag gives the first enabled one, and a
// flagged camera wins over an earlier one only while its object is active. At the end the second
// is still inactive and the first disabled, so null comes back.
TEST_F(RenderComponentsTest, MainCameraIsTheFlaggedOneElseTheFirstEnabled) {
    EXPECT_EQ(Camera::Main(), nullptr);
    auto* first = scene.CreateObject("Cam A")->AddComponent<Camera>();
    auto* second = scene.CreateObject("Cam B")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), first);
    second->SetMain(true);
    EXPECT_EQ(Camera::Main(), second);
    second->Owner()->SetActive(false);
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(RenderComponentsTest, ScreenPointsAndRaysAgree) {
    auto* cam = scene.CreateObject("Cam")->AddComponent<Camera>();
    cam->GetTransform().SetPosition({2, 19, -13.5f});
    cam->GetTransform().SetEulerAngles({55, 10, 0});
    const glm::vec2 screen(1280, 720);
    // The screen centre looks along the camera's forward axis.
    const bt::Ray centre = cam->ScreenPointToRay(screen * 0.5f, screen);
    EXPECT_NEAR(glm::dot(centre.direction, cam->GetTransform().Forward()), 1.0f, 1e-4f);
    // A pitch of 55 degrees gives a y of about -sin 55 = -0.82, so a positive pitch must tilt the
    // view down.
    EXPECT_LT(centre.direction.y, -0.7f) << "looks down at 55 degrees";
    for (const glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(5, 1, 3), glm::vec3(-6, 0, 8)}) {
        // A round trip: the point goes to a pixel and the pixel back to a ray, which must pass
        // through the point again. The dot product of the two directions is 1 only if they agree
        // and the ray's direction has unit length.
        const auto px = cam->WorldToScreenPoint(p, screen);
        ASSERT_TRUE(px.has_value());
        const bt::Ray r = cam->ScreenPointToRay(*px, screen);
        const glm::vec3 toP = glm::normalize(p - r.origin);
        EXPECT_NEAR(glm::dot(toP, r.direction), 1.0f, 1e-4f) << p.x << "," << p.z;
    }
    // Points to the right of the view centre are right on screen (x grows),
    // points further ahead higher up (y shrinks).
    const glm::vec3 ahead = cam->GetTransform().Position() + cam->GetTransform().Forward() * 20.0f;
    // A point straight ahead lands in the middle of the width, 1280 / 2 = 640, whatever the field
    // of view.
    const auto c = cam->WorldToScreenPoint(ahead, screen);
    const auto right = cam->WorldToScreenPoint(ahead + cam->GetTransform().Right() * 2.0f, screen);
    ASSERT_TRUE(c && right);
    EXPECT_NEAR(c->x, 640.0f, 0.5f);
    EXPECT_GT(right->x, c->x + 10.0f);
    // A point behind the camera has no pixel. Dividing by its negative depth would otherwise give
    // a mirrored position that looks valid, so callers must check the optional before using it.
    EXPECT_FALSE(cam->WorldToScreenPoint(cam->GetTransform().Position() - cam->GetTransform().Forward(), screen));
}

TEST_F(RenderComponentsTest, FieldsBindFromSceneData) {
    // Registered before the scene is built, so that the type names in the data can be matched to
    // components.
    bt::RegisterRenderComponents();
    const nlohmann::json objects = nlohmann::json::parse(R"([
      {"name": "Cam", "components": [{"type": "Camera", "fields":
          {"fieldOfView": 40, "near": 1, "far": 250, "clearColor": [0.1, 0.2, 0.3, 1], "main": true}}]},
      {"name": "Sun", "components": [{"type": "Light", "fields":
          {"direction": [0, -2, 0], "color": [1, 0.9, 0.8], "intensity": 1.5,
           "ambientColor": [0.5, 0.5, 0.6], "groundColor": [0.4, 0.3, 0.2], "shadows": false}}]},
      {"name": "Shop", "components": [{"type": "MeshRenderer", "fields":
          {"mesh": "building_low_shop", "color": [1, 1, 1, 0.5], "castShadows": false}}]}
    ])");
    // BuildFromJson returns the error text, and an empty string means success.
    ASSERT_EQ(scene.BuildFromJson(objects, "test.json"), "");
    Camera* cam = Camera::Main();
    ASSERT_NE(cam, nullptr);
    // Numbers such as 40, 250 and 0.5 are exact in a float, so plain equality is enough here.
    EXPECT_EQ(cam->FieldOfView(), 40.0f);
    EXPECT_EQ(cam->Far(), 250.0f);
    EXPECT_TRUE(cam->IsMain());
    bt::Light* sun = bt::Light::Main();
    ASSERT_NE(sun, nullptr);
    // The data gives (0, -2, 0), and dividing by its length of 2 leaves (0, -1, 0).
    EXPECT_EQ(sun->Direction(), glm::vec3(0, -1, 0)) << "direction comes out unit length";
    EXPECT_FALSE(sun->Shadows());
    auto* r = scene.Find("Shop")->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->MeshName(), "building_low_shop");
    EXPECT_EQ(r->Color().a, 0.5f);
    EXPECT_FALSE(r->CastShadows());

    const nlohmann::json bad = nlohmann::json::parse(
        R"([{"name": "X", "components": [{"type": "MeshRenderer", "fields": {"colour": [1, 1, 1, 1]}}]}])");
    // An unknown field must be reported by name and not skipped, so that a misspelling such as
    // "colour" for "color" in scene data is noticed.
    const std::string err = scene.BuildFromJson(bad, "bad.json");
    EXPECT_NE(err.find("colour"), std::string::npos) << err;
}

}  // namespace
