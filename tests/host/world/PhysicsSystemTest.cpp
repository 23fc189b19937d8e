// Colliders kept in step with their objects by the physics system.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/physics/LayerMask.h"
#include "host/world/PhysicsSystem.h"

namespace bt {
namespace {

class PhysicsSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPhysicsComponents();
        m_physics = std::make_unique<PhysicsSystem>(*e);
        e->AddSystem(m_physics.get(), SystemSlot::PHYSICS);
    }

    // A one-metre box collider on a new object at `at`.
    SceneObject* Box(const char* name, glm::vec3 at, bool isStatic) {
        SceneObject* o = e.GetScene().CreateObject(name);
        o->SetActive(false);  // configured before the body is made
        o->GetTransform().SetPosition(at);
        o->AddComponent<Collider>()->isStatic = isStatic;
        o->SetActive(true);
        return o;
    }

    // The object a ray from `from` along `dir` meets first, or null.
    SceneObject* FirstHit(glm::vec3 from, glm::vec3 dir, float* distance = nullptr) const {
        const auto hit = m_physics->Raycast(from, dir, 30.0f, physics::LayerMask::All().Bits);
        if (hit && distance != nullptr) *distance = hit->distance;
        return hit ? hit->object : nullptr;
    }

    // Enough frames for at least two physics steps.
    void Steps() { e.Frames(4); }

    test::TestEngine e;
    std::unique_ptr<PhysicsSystem> m_physics;
};

// Level pieces are turned and moved right after they are instantiated, before
// any step; a disable and enable places a piece again later.
TEST_F(PhysicsSystemTest, StaticColliderTakesThePlaceGivenBeforeItsFirstStep) {
    SceneObject* piece = Box("piece", {5, 1, 0}, true);
    piece->GetTransform().SetPosition({0, 1, 8});
    Steps();
    float distance = 0.0f;
    EXPECT_EQ(FirstHit({0, 1, 0}, {0, 0, 1}, &distance), piece);
    EXPECT_NEAR(distance, 7.5f, 0.02f);
    EXPECT_EQ(FirstHit({0, 1, 0}, {1, 0, 0}), nullptr);

    piece->GetTransform().SetPosition({0, 1, -8});
    piece->SetActive(false);
    piece->SetActive(true);
    Steps();
    EXPECT_EQ(FirstHit({0, 1, 0}, {0, 0, -1}, &distance), piece);
    EXPECT_NEAR(distance, 7.5f, 0.02f);
    EXPECT_EQ(FirstHit({0, 1, 0}, {0, 0, 1}), nullptr);
}

// Colliders leave the system's lists as they are destroyed, in any order;
// the others keep following their objects.
TEST_F(PhysicsSystemTest, MovingCollidersFollowTheirObjectsWhileOthersAreDestroyed) {
    auto column = [](int i) { return 3.0f * static_cast<float>(i); };
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 5; ++i) {
        boxes.push_back(Box("box", {column(i), 1, 10}, false));
    }
    Steps();
    // The first goes, a newcomer joins, then the one that took the first's
    // place goes, then a middle one.
    e.GetScene().Destroy(boxes[0]);
    e.Frames(1);
    boxes.push_back(Box("newcomer", {column(5), 1, 10}, false));
    for (int gone : {4, 2}) {
        e.GetScene().Destroy(boxes[static_cast<size_t>(gone)]);
        e.Frames(1);
    }
    const int kept[] = {1, 3, 5};
    for (int i : kept) {
        boxes[static_cast<size_t>(i)]->GetTransform().SetPosition({column(i), 1, -10});
    }
    Steps();
    for (int i = 0; i < 6; ++i) {
        const bool stays = std::find(std::begin(kept), std::end(kept), i) != std::end(kept);
        EXPECT_EQ(FirstHit({column(i), 1, 0}, {0, 0, -1}), stays ? boxes[static_cast<size_t>(i)] : nullptr)
            << i;
        EXPECT_EQ(FirstHit({column(i), 1, 0}, {0, 0, 1}), nullptr) << i;
    }
}

}  // namespace
}  // namespace bt
