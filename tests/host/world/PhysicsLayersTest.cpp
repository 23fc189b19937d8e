/*
 * Exercises the table that says which physics layers may touch: loading it from JSON, resolving
 * names, building masks and refusing bad input. The loaders return a result that tests false on
 * failure, with the reason in the error string, so it is asserted before use. One active table is
 * shared through SetActive and Active, so a test that needs a certain table sets it first.
 */
#include <gtest/gtest.h>

#include "host/Layers.h"
#include "host/physics/LayerMask.h"
#include "host/physics/PhysicsLayers.h"

namespace bt::physics {
namespace {

TEST(PhysicsLayers, RepositoryTableLoadsWithTheEngineLayerNames) {
    std::string error;
    const auto layers =
        PhysicsLayers::LoadFile(std::string(BT_SOURCE_DIR) + "/data/physics/layers.json", &error);
    ASSERT_TRUE(layers) << error;
    // Names resolve through the engine's table, the one scene data uses.
    EXPECT_EQ(layers->NameToLayer("Pickup"), bt::Layers::NameToLayer("Pickup"));
    EXPECT_EQ(layers->LayerToName(bt::Layers::NameToLayer("Scenery")), "Scenery");
    EXPECT_EQ(layers->Count(), 12);
    // Both orders are asked, since an ignored pair must hold whichever layer comes first.
    EXPECT_FALSE(layers->Collides(layers->NameToLayer("Pickup"), layers->NameToLayer("Enemy")));
    EXPECT_FALSE(layers->Collides(layers->NameToLayer("Enemy"), layers->NameToLayer("Pickup")));
    EXPECT_TRUE(layers->Collides(layers->NameToLayer("Pickup"), layers->NameToLayer("Player")));
    EXPECT_TRUE(layers->Collides(layers->NameToLayer("Enemy"), layers->NameToLayer("Shootable")));
}

TEST(PhysicsLayers, MaskFromNamesUsesLayerIndices) {
    // Start from a default table, whatever an earlier test in the same process left active.
    PhysicsLayers::SetActive(PhysicsLayers{});
    const LayerMask mask = LayerMask::GetMask({"Shootable", "Enemy", "Obstruction"});
    const int shootable = bt::Layers::NameToLayer("Shootable");
    const int enemy = bt::Layers::NameToLayer("Enemy");
    const int obstruction = bt::Layers::NameToLayer("Obstruction");
    // Shifting by a negative count is undefined, so the indices are checked before the expected
    // mask is built from them.
    ASSERT_GE(shootable, 0);
    ASSERT_GE(enemy, 0);
    ASSERT_GE(obstruction, 0);
    EXPECT_EQ(LayerMask::NameToLayer("Shootable"), shootable);
    EXPECT_EQ(mask.Bits, (1u << shootable) | (1u << enemy) | (1u << obstruction));
    EXPECT_FALSE(mask.Contains(LayerMask::NameToLayer("Player")));
    // Unknown names add no bits, so a mask made only of them matches no layer.
    EXPECT_EQ(LayerMask::GetMask({"NoSuchLayer"}).Bits, 0u);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
}

TEST(PhysicsLayers, LoadedTableBecomesActive) {
    std::string error;
    const auto table = PhysicsLayers::FromJson(R"({"ignore": [["Effect", "Ground"]]})", &error);
    ASSERT_TRUE(table) << error;
    const int effect = bt::Layers::NameToLayer("Effect");
    const int ground = bt::Layers::NameToLayer("Ground");
    PhysicsLayers::SetActive(*table);
    // The pair was listed as Effect, Ground and is asked here the other way round.
    EXPECT_FALSE(PhysicsLayers::Active().Collides(ground, effect));
    EXPECT_TRUE(PhysicsLayers::Active().Collides(effect, effect));
    // A fresh default table drops the ignored pair and keeps it from reaching later tests.
    PhysicsLayers::SetActive(PhysicsLayers{});
    EXPECT_TRUE(PhysicsLayers::Active().Collides(ground, effect));
}

TEST(PhysicsLayers, RejectsMalformedTables) {
    const struct {
        const char* What;
        std::string Text;
    } cases[] = {
        {"not json", "{ignore"},
        {"not an object", "[1, 2]"},
        // A list of names beside the engine's would be a second table that can disagree.
        {"own layer names", R"({"layers": ["Default", "Player"], "ignore": []})"},
        {"unknown field", R"({"ignore": [], "colour": 1})"},
        {"ignore not an array", R"({"ignore": {"A": "B"}})"},
        {"ignore names unknown layer", R"({"ignore": [["Player", "Ghost"]]})"},
        {"ignore entry not a pair", R"({"ignore": [["Player"]]})"},
        {"ignore entry not names", R"({"ignore": [["Player", 3]]})"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PhysicsLayers::FromJson(c.Text, &error)) << c.What;
        EXPECT_FALSE(error.empty()) << c.What;
    }
}

}  // namespace
}  // namespace bt::physics
