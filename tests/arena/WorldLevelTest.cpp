// The shipped levels of each world, built as the program builds them: the
// spawn points the generator placed lie on the baked navigation mesh, outside
// every collider, with a path to the player's start; the street clutter is
// cut out of the mesh; and two seeds give two sets of spawn points.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/LevelRun.h"
#include "arena/LevelManager.h"
#include "host/Layers.h"
#include "host/Scene.h"
#include "host/navigation/NavMesh.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"

namespace bt {
namespace {

std::vector<glm::vec3> SpawnPoints(test::LevelRun& run) {
    std::vector<glm::vec3> out;
    SceneObject* parent = run.engine->GetScene().Find("SpawnPoints");
    if (parent == nullptr) return out;
    for (Transform* c : parent->GetTransform().Children()) out.push_back(c->Position());
    return out;
}

class WorldLevelTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WorldLevelTest, SpawnPointsStandOnTheMeshClearOfCollidersAndClutterIsCutOut) {
    const std::string scene = std::string(GetParam()) + " 1";
    std::vector<glm::vec3> points;
    {
        test::LevelRun run(1, false, scene);
        ASSERT_EQ(run.error, "");
        run.Play(3);  // generation, then the navigation mesh's bake
        const NavigationSystem* nav = NavigationSystem::Current();
        ASSERT_NE(nav, nullptr);
        const navigation::NavMesh* mesh = nav->Mesh();
        ASSERT_NE(mesh, nullptr) << "no navigation mesh after the first frames";
        const PhysicsSystem* physics = PhysicsSystem::Current();
        ASSERT_NE(physics, nullptr);
        const LevelManager* lm = run.engine->GetScene().FindObjectOfType<LevelManager>();
        ASSERT_NE(lm, nullptr);
        ASSERT_FALSE(lm->m_clutterPositionList.empty()) << scene << " places no clutter";

        points = SpawnPoints(run);
        ASSERT_EQ(points.size(), lm->m_spawnPositionList.size());
        ASSERT_FALSE(points.empty());
        const uint32_t solid = Layers::GetMask({"Scenery", "Obstruction", "Default"});
        const glm::vec3 start(0.0f);
        for (const glm::vec3& p : points) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.z));
            const auto on = mesh->SamplePosition(p, 0.6f);
            ASSERT_TRUE(on.has_value()) << "off the navigation mesh";
            std::array<Collider*, 8> hits{};
            EXPECT_EQ(physics->OverlapSphere(p + glm::vec3(0, 0.9f, 0), 0.5f, solid, hits), 0u)
                << "inside a collider";
            std::vector<glm::vec3> corners;
            bool partial = false;
            EXPECT_TRUE(mesh->FindPath(*on, start, corners, &partial) && !partial) << "no path to the start";
        }
        // Zombies walk around clutter: the middle of every piece is off the mesh
        // at street level.
        int cut = 0;
        for (const glm::vec3& local : lm->m_clutterPositionList) {
            const glm::vec3 world = lm->GetTransform().TransformPoint(local);
            if (!mesh->SamplePosition(world, 0.3f).has_value()) ++cut;
        }
        EXPECT_EQ(cut, static_cast<int>(lm->m_clutterPositionList.size()));
    }

    test::LevelRun other(2, false, scene);
    ASSERT_EQ(other.error, "");
    other.Play(1);
    EXPECT_NE(SpawnPoints(other), points) << "two layouts, one set of spawn points";
}

INSTANTIATE_TEST_SUITE_P(Worlds, WorldLevelTest, ::testing::Values("Downtown", "Harbor", "Suburb"));

}  // namespace
}  // namespace bt
