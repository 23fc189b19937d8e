// The "decal" part of mesh recipes: of a thin box only the face turned along
// "facing", wound to face out, on the box's surface; a bad facing is an
// error naming the key. The characters' marks are decals, so a character
// costs fewer triangles than with boxes.

#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "host/mesh/MeshLibrary.h"

namespace {

using bt::mesh::MeshLibrary;

std::optional<MeshLibrary> OneDecal(const std::string& facing, std::string* error) {
    return MeshLibrary::FromJson(R"({"recipes": [{"name": "d", "kind": "parts", "parts": [
        {"shape": "decal", "center": [1, 2, 3], "size": [0.2, 0.4, 0.6], "facing": ")" +
                                     facing + R"(", "color": "#ff0000"}]}]})",
                                 error);
}

TEST(DecalRecipeTest, BuildsTheOneFaceTurnedAlongItsFacing) {
    struct Case {
        const char* facing;
        glm::vec3 normal;
    };
    const Case cases[] = {{"+z", {0, 0, 1}}, {"-z", {0, 0, -1}}, {"+x", {1, 0, 0}},
                          {"-x", {-1, 0, 0}}, {"+y", {0, 1, 0}}, {"-y", {0, -1, 0}}};
    const glm::vec3 centre(1, 2, 3), half(0.1f, 0.2f, 0.3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        std::string error;
        const auto lib = OneDecal(c.facing, &error);
        ASSERT_TRUE(lib) << error;
        const bt::mesh::Mesh* m = lib->Find("d");
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->Indices.size(), 6u) << "two triangles";
        for (size_t i = 0; i < m->Indices.size(); i += 3) {
            const glm::vec3 a = m->Positions[m->Indices[i]], b = m->Positions[m->Indices[i + 1]],
                            d = m->Positions[m->Indices[i + 2]];
            const glm::vec3 wound = glm::normalize(glm::cross(b - a, d - a));
            EXPECT_GT(glm::dot(wound, c.normal), 0.999f) << "wound to face out";
        }
        for (size_t i = 0; i < m->Positions.size(); ++i) {
            EXPECT_GT(glm::dot(m->Normals[i], c.normal), 0.999f);
            // On the box's face: its offset from the centre along the normal is the half size.
            EXPECT_NEAR(glm::dot(m->Positions[i] - centre, c.normal), glm::dot(half, glm::abs(c.normal)), 1e-5f);
        }
    }
    std::string error;
    EXPECT_FALSE(OneDecal("z", &error));
    EXPECT_NE(error.find("facing"), std::string::npos) << error;
}

// Every character and zombie part made of thin marks stays cheap: a mark is
// two triangles, never a box of twelve.
TEST(DecalRecipeTest, CharactersMarksAreDecals) {
    std::string error;
    const auto lib = MeshLibrary::LoadFile(std::string(BT_DATA_DIR) + "/meshes/recipes.json", &error);
    ASSERT_TRUE(lib) << error;
    struct Budget {
        const char* mesh;
        size_t triangles;
    };
    // Boxes and decals, less the faces buried in another box of the part
    // (see HiddenFacesTest): head 4 boxes + 3 decals less the skin's top
    // under the hair, the top of the hair's back and the nose's back (the
    // walker's head has no nose); torso 3 boxes + 1 decal less the top of the
    // trousers and the neck's bottom and four sides, all inside the shirt.
    const Budget budgets[] = {{"character_head", 4 * 12 + 3 * 2 - 3 * 2}, {"character_torso", 3 * 12 + 2 - 6 * 2},
                              {"zombie_head", 3 * 12 + 3 * 2 - 2 * 2},    {"zombie_torso", 3 * 12 + 2 - 6 * 2},
                              {"zombie_runner_head", 2 * 12 + 3 * 2}, {"zombie_brute_head", 3 * 12 + 3 * 2},
                              {"zombie_screamer_head", 4 * 12 + 3 * 2 - 2 * 2}};
    for (const Budget& b : budgets) {
        const bt::mesh::Mesh* m = lib->Find(b.mesh);
        ASSERT_NE(m, nullptr) << b.mesh;
        EXPECT_EQ(m->Indices.size() / 3, b.triangles) << b.mesh;
    }
}

}  // namespace
