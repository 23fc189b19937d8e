// Packing library meshes for the GPU: shared corners, kept triangles.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/mesh/MeshBuilder.h"
#include "host/render/MeshPacking.h"

namespace {

using bt::render::PackedMesh;
using bt::render::PackMesh;

using Corner = std::array<float, 3>;

// Every triangle as its corners' positions, in order, for comparing meshes.
std::vector<std::array<Corner, 3>> Triangles(const PackedMesh& p) {
    std::vector<std::array<Corner, 3>> out;
    // Written as i + 2 < size so that an empty list or a stray index or two at the end is skipped
    // without the unsigned size wrapping below zero.
    for (size_t i = 0; i + 2 < p.indices.size(); i += 3) {
        std::array<Corner, 3> t{};
        for (int k = 0; k < 3; ++k) {
            // at() throws on an index past the packed vertices, so a bad index fails the test
            // instead of reading stray memory.
            const auto& v = p.vertices.at(p.indices[i + static_cast<size_t>(k)]);
            t[static_cast<size_t>(k)] = {v.position[0], v.position[1], v.position[2]};
        }
        out.push_back(t);
    }
    return out;
}

// The same list taken from the unpacked mesh. Corners keep their order, so comparing the two lists
// also catches a flipped winding or reordered triangles. Indices are not checked here: pass only
// meshes whose indices are in range.
std::vector<std::array<Corner, 3>> Triangles(const bt::mesh::Mesh& m) {
    std::vector<std::array<Corner, 3>> out;
    for (size_t i = 0; i + 2 < m.Indices.size(); i += 3) {
        std::array<Corner, 3> t{};
        for (int k = 0; k < 3; ++k) {
            const glm::vec3& p = m.Positions[m.Indices[i + static_cast<size_t>(k)]];
            t[static_cast<size_t>(k)] = {p.x, p.y, p.z};
        }
        out.push_back(t);
    }
    return out;
}

TEST(MeshPackingTest, ABoxSharesItsCornersPerFaceAndKeepsEveryTriangle) {
    bt::mesh::Mesh m;
    bt::mesh::MeshBuilder(m).Box({1, 2, 3}, {0.5f, 1.0f, 2.0f}, {0.2f, 0.4f, 0.6f, 1.0f});
    // Six faces of two triangles, with three corners each and none shared yet, make 36. Packing
    // can merge the two corners on each face's diagonal, which leaves 6 x 4 = 24.
    ASSERT_EQ(m.VertexCount(), 36u);
    const PackedMesh p = PackMesh(m);
    EXPECT_EQ(p.vertices.size(), 24u) << "4 corners per face: faces differ in their normal";
    EXPECT_EQ(Triangles(p), Triangles(m)) << "same triangles, same winding";
    // The bounds are centre minus and plus half size: 1 - 0.5, 2 - 1, 3 - 2 here and 1 + 0.5, 2 +
    // 1, 3 + 2 below.
    EXPECT_EQ(p.lo, glm::vec3(0.5f, 1.0f, 1.0f));
    EXPECT_EQ(p.hi, glm::vec3(1.5f, 3.0f, 5.0f));
    // Colours are packed to bytes: green 0.4 x 255 = 102.
    for (const auto& v : p.vertices) EXPECT_EQ(v.color[1], 102);
}

TEST(MeshPackingTest, CornersAreSharedOnlyWhenAllAttributesAgree) {
    struct Case {
        const char* what;
        glm::vec4 secondColor;
        glm::vec3 secondNormal;
        size_t vertices;
    };
    // Six corners go in, and two pairs share a position, so 4 come out if the pairs merge and 6 if
    // an attribute differs. Green 0.0005 x 255 is about 0.13 and rounds to byte 0, the same as
    // red's. Minus zero equals zero but has other bits, so telling corners apart by raw float bits
    // would give 6.
    const Case cases[] = {
        {"same colour and normal", {1, 0, 0, 1}, {0, 1, 0}, 4},
        {"another colour", {0, 0, 1, 1}, {0, 1, 0}, 6},
        {"another normal", {1, 0, 0, 1}, {0, 0, 1}, 6},
        {"a colour the bytes cannot tell apart", {1, 0.0005f, 0, 1}, {0, 1, 0}, 4},
        {"minus zero", {1, -0.0f, 0, 1}, {-0.0f, 1, 0}, 4},
    };
    for (const Case& c : cases) {
        // Two triangles over one edge (corners 0-2 and 3-5, 0=3 and 2=4).
        bt::mesh::Mesh m;
        m.Positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 1}};
        m.Normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, c.secondNormal, c.secondNormal, c.secondNormal};
        const glm::vec4 red(1, 0, 0, 1);
        m.Colors = {red, red, red, c.secondColor, c.secondColor, c.secondColor};
        m.Indices = {0, 1, 2, 3, 4, 5};
        const PackedMesh p = PackMesh(m);
        EXPECT_EQ(p.vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(Triangles(p), Triangles(m)) << c.what;
    }
}

TEST(MeshPackingTest, DropsTrianglesOutOfRangeAndRefusesBrokenMeshes) {
    bt::mesh::Mesh m;
    // The fourth corner belongs to no triangle and lies far out, so counting it would push the
    // upper bound to 9.
    m.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {9, 9, 9}};
    m.Normals.assign(4, glm::vec3(0, 1, 0));
    m.Colors.assign(4, glm::vec4(1));
    m.Indices = {0, 1, 2, 0, 1, 7, 2, 1};  // one good, one naming vertex 7, a stray pair
    const PackedMesh p = PackMesh(m);
    EXPECT_EQ(p.indices.size(), 3u);
    EXPECT_EQ(p.vertices.size(), 3u) << "the unused corner is not uploaded";
    EXPECT_EQ(p.hi, glm::vec3(1, 0, 1)) << "bounds of what is drawn";

    bt::mesh::Mesh noColours = m;
    // The good triangle uses corners 0 to 2, which still have colours, yet the whole mesh is
    // refused: attribute arrays of unequal length give an empty result.
    noColours.Colors.pop_back();
    EXPECT_TRUE(PackMesh(noColours).indices.empty());
    EXPECT_TRUE(PackMesh(bt::mesh::Mesh{}).vertices.empty());
}

}  // namespace
