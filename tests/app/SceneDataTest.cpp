// Every shipped scene, the level scenes included, loads without a data fault,
// and a level lays out its block and builds its navigation mesh.

#include <gtest/gtest.h>

#include "app/GameSetup.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/ui/Button.h"
#include "host/world/NavigationSystem.h"
#include "host/world/WorldSetup.h"
#include "progress/GameControl.h"

namespace bt {
namespace {

// Boots an engine on the shipped data for one test. A constructor returns no value, so a failure
// is left in `error`, which a test must check before using `engine` or `world`. Members are
// destroyed in reverse order: `world` goes before the engine, and the temporary folder last.
struct ShippedGame {
    test::TempDir dir;
    std::unique_ptr<Engine> engine;
    WorldSystems world;
    std::string error;
    ShippedGame() {
        EngineOptions o;
        o.dataDir = dir.Path() / "data";
        o.configDir = dir.Path() / "config";
        o.assetDir = Path(BT_SOURCE_DIR) / "data";
        o.seed = 1;
        engine = std::make_unique<Engine>(o);
        error = LoadGameData(*engine);
        // Runs only after a clean load, so `error` keeps the first failure.
        if (error.empty()) error = CreateWorldSystems(*engine, world);
    }
};

TEST(ShippedScenesTest, EverySceneLoads) {
    ShippedGame g;
    ASSERT_EQ(g.error, "");
    const auto names = g.engine->Scenes().Names();
    ASSERT_EQ(names.front(), "Start");
    // rfind with position 0 matches only at the start of a name.
    ASSERT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("Downtown ", 0) == 0; }), 10);
    for (const std::string& name : names) {
        EXPECT_EQ(g.engine->LoadScene(name), "") << name;
    }
}

TEST(ShippedScenesTest, ALevelKnowsItselfLaysOutTheBlockAndBuildsTheMesh) {
    ShippedGame g;
    ASSERT_EQ(g.error, "");
    ASSERT_EQ(g.engine->LoadScene("Harbor 3"), "");
    GameControl* gc = GameControl::Instance.Get();
    ASSERT_NE(gc, nullptr);
    // The world counts from 0 and the level from 1, so "Harbor 3" gives 2 and 3.
    EXPECT_EQ(gc->activeWorld, 2);
    EXPECT_EQ(gc->activeLevel, 3);
    EXPECT_EQ(gc->activeWorldName, "Harbor");
    // The values above must hold as soon as LoadScene returns; the mesh and spawn points are read
    // after one frame.
    g.engine->RunFrame();
    ASSERT_NE(g.world.navigation->Mesh(), nullptr);
    EXPECT_GT(g.world.navigation->Mesh()->PolygonCount(), 50);
    SceneObject* points = g.engine->GetScene().Find("SpawnPoints");
    ASSERT_NE(points, nullptr);
    EXPECT_GT(points->GetTransform().ChildCount(), 4);
}

}  // namespace
}  // namespace bt
