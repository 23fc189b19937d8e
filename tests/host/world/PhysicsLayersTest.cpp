#include <gtest/gtest.h>

#include "host/physics/LayerMask.h"
#include "host/physics/PhysicsLayers.h"

namespace bt::physics {
namespace {

TEST(PhysicsLayers, RepositoryTableLoadsAndMatchesSceneLayerOrder) {
    std::string error;
    const auto layers =
        PhysicsLayers::LoadFile(std::string(BT_SOURCE_DIR) + "/data/physics/layers.json", &error);
    ASSERT_TRUE(layers) << error;
    const PhysicsLayers builtIn;
    for (int i = 0; i < builtIn.Count(); ++i) {
        EXPECT_EQ(layers->LayerToName(i), builtIn.LayerToName(i)) << "layer " << i;
    }
    EXPECT_FALSE(layers->Collides(layers->NameToLayer("Pickup"), layers->NameToLayer("Enemy")));
    EXPECT_FALSE(layers->Collides(layers->NameToLayer("Enemy"), layers->NameToLayer("Pickup")));
    EXPECT_TRUE(layers->Collides(layers->NameToLayer("Pickup"), layers->NameToLayer("Player")));
    EXPECT_TRUE(layers->Collides(layers->NameToLayer("Enemy"), layers->NameToLayer("Shootable")));
}

TEST(PhysicsLayers, MaskFromNamesUsesLayerIndices) {
    PhysicsLayers::SetActive(PhysicsLayers{});
    const LayerMask mask = LayerMask::GetMask({"Shootable", "Enemy", "Obstruction"});
    const int shootable = LayerMask::NameToLayer("Shootable");
    const int enemy = LayerMask::NameToLayer("Enemy");
    const int obstruction = LayerMask::NameToLayer("Obstruction");
    ASSERT_GE(shootable, 0);
    ASSERT_GE(enemy, 0);
    ASSERT_GE(obstruction, 0);
    EXPECT_EQ(mask.Bits, (1u << shootable) | (1u << enemy) | (1u << obstruction));
    EXPECT_FALSE(mask.Contains(LayerMask::NameToLayer("Player")));
    EXPECT_EQ(LayerMask::GetMask({"NoSuchLayer"}).Bits, 0u);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
}

TEST(PhysicsLayers, CustomTableBecomesActive) {
    std::string error;
    const auto table = PhysicsLayers::FromJson(R"({"layers": ["A", "B", "C"]})", &error);
    ASSERT_TRUE(table) << error;
    PhysicsLayers::SetActive(*table);
    EXPECT_EQ(LayerMask::GetMask({"C"}).Bits, 4u);
    EXPECT_EQ(LayerMask::NameToLayer("Enemy"), -1);
    PhysicsLayers::SetActive(PhysicsLayers{});
    EXPECT_EQ(LayerMask::NameToLayer("Enemy"), 2);
}

TEST(PhysicsLayers, RejectsMalformedTables) {
    std::string many = R"({"layers": [)";
    for (int i = 0; i < 33; ++i) {
        many += (i ? ",\"L" : "\"L") + std::to_string(i) + "\"";
    }
    many += "]}";
    const struct {
        const char* What;
        std::string Text;
    } cases[] = {
        {"not json", "{layers"},
        {"not an object", "[1, 2]"},
        {"no layers", R"({"ignore": []})"},
        {"unknown field", R"({"layers": ["A"], "colour": 1})"},
        {"duplicate name", R"({"layers": ["A", "A"]})"},
        {"empty name", R"({"layers": ["A", ""]})"},
        {"number as name", R"({"layers": ["A", 3]})"},
        {"33 layers", many},
        {"ignore names unknown layer", R"({"layers": ["A"], "ignore": [["A", "B"]]})"},
        {"ignore entry not a pair", R"({"layers": ["A"], "ignore": [["A"]]})"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PhysicsLayers::FromJson(c.Text, &error)) << c.What;
        EXPECT_FALSE(error.empty()) << c.What;
    }
}

}  // namespace
}  // namespace bt::physics
