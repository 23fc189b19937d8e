// Faces buried in another shape of the same rigid part are dropped when the
// mesh is made: which ones go (inside, face to face, never a face that shows
// or one beside a shape that is open or inside out), and that every
// character's and zombie's part looks the same from every side without them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "host/mesh/HiddenFaces.h"
#include "host/mesh/MeshBuilder.h"
#include "host/mesh/MeshLibrary.h"

namespace {

using bt::mesh::ConvexPiece;
using bt::mesh::Mesh;
using bt::mesh::MeshBuilder;

constexpr glm::vec4 WHITE{1.0f};

struct Shape {
    glm::vec3 center, half;
    bool solid = true;  // false: only the +Y face (a decal lying on top)
};

// The shapes as one mesh, each a piece of its own.
size_t Removed(const std::vector<Shape>& shapes, Mesh& m) {
    MeshBuilder b(m);
    std::vector<ConvexPiece> pieces;
    for (const Shape& s : shapes) {
        const auto first = static_cast<uint32_t>(m.TriangleCount());
        if (s.solid) {
            b.Box(s.center, s.half, WHITE);
            pieces.push_back({first, static_cast<uint32_t>(m.TriangleCount()) - first});
        } else {
            b.BoxFace(s.center, s.half, 3, WHITE);
        }
    }
    return bt::mesh::RemoveHiddenTriangles(m, pieces);
}

TEST(HiddenFacesTest, DropsWhatAnotherShapeCoversAndNothingThatShows) {
    struct Case {
        const char* name;
        std::vector<Shape> shapes;
        size_t removed;
    };
    const glm::vec3 unit(0.5f);
    const Case cases[] = {
        {"a box inside another", {{{0, 0, 0}, unit}, {{0.1f, 0, 0}, {0.2f, 0.2f, 0.2f}}}, 12},
        // The smaller one's bottom lies on the larger one's top, turned the
        // other way; the larger top still shows around it.
        {"a small box standing on a large one", {{{0, 0, 0}, unit}, {{0, 0.7f, 0}, {0.2f, 0.2f, 0.2f}}}, 2},
        {"two equal boxes face to face", {{{0, 0, 0}, unit}, {{0, 1, 0}, unit}}, 4},
        {"a box sticking out of another",
         {{{0, 0, 0}, unit}, {{0.5f, 0, 0}, {0.2f, 0.2f, 0.2f}}},
         2},  // its face inside
        // Flush with the larger top and turned the same way: both are seen.
        {"a box flush with another's top", {{{0, 0, 0}, unit}, {{0, 0.4f, 0}, {0.2f, 0.1f, 0.2f}}}, 10},
        {"apart", {{{0, 0, 0}, unit}, {{2, 0, 0}, unit}}, 0},
        // A decal hides nothing; lying on a box it is not inside it.
        {"a decal on a box", {{{0, 0, 0}, unit}, {{0, 0.51f, 0}, {0.2f, 0.01f, 0.2f}, false}}, 0},
        {"a decal buried in a box", {{{0, 0, 0}, unit}, {{0, 0.1f, 0}, {0.2f, 0.01f, 0.2f}, false}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        const size_t before = [&] {
            Mesh all;
            MeshBuilder b(all);
            for (const Shape& s : c.shapes)
                s.solid ? b.Box(s.center, s.half, WHITE) : b.BoxFace(s.center, s.half, 3, WHITE);
            return all.TriangleCount();
        }();
        EXPECT_EQ(Removed(c.shapes, m), c.removed);
        EXPECT_EQ(m.TriangleCount(), before - c.removed);
    }
}

TEST(HiddenFacesTest, PiecesThatAreOpenInsideOutOrOutOfRangeHideNothing) {
    const auto build = [](Mesh& m) {
        MeshBuilder b(m);
        b.Box({0, 0, 0}, glm::vec3(0.5f), WHITE);
        b.Box({0, 0, 0}, glm::vec3(0.2f), WHITE);  // inside the first
    };
    {
        Mesh m;
        build(m);
        const ConvexPiece open{0, 10};  // the first box without its last face
        EXPECT_EQ(bt::mesh::RemoveHiddenTriangles(m, {&open, 1}), 0u) << "open";
    }
    {
        Mesh m;
        build(m);
        for (size_t i = 0; i < 36; i += 3)
            std::swap(m.Indices[i + 1], m.Indices[i + 2]);  // the first, inside out
        const ConvexPiece turned{0, 12};
        EXPECT_EQ(bt::mesh::RemoveHiddenTriangles(m, {&turned, 1}), 0u) << "inside out";
    }
    {
        Mesh m;
        build(m);
        const ConvexPiece pieces[] = {{20, 12}, {0, 1000}};
        EXPECT_EQ(bt::mesh::RemoveHiddenTriangles(m, pieces), 0u) << "out of range";
        EXPECT_EQ(m.TriangleCount(), 24u);
    }
    {
        // Not convex: an L of two boxes given as one piece.
        Mesh m;
        MeshBuilder b(m);
        b.Box({0, 0, 0}, glm::vec3(0.5f), WHITE);
        b.Box({1, 0, 0}, glm::vec3(0.5f), WHITE);
        b.Box({0.5f, 0, 0}, glm::vec3(0.1f), WHITE);
        const ConvexPiece both{0, 24};
        EXPECT_EQ(bt::mesh::RemoveHiddenTriangles(m, {&both, 1}), 0u) << "not convex";
    }
}

// ---- the real parts, seen from every side ------------------------------------

// The nearest face turned towards the ray's origin, as the rasteriser with
// back faces culled and a depth test would show it.
float Nearest(const Mesh& m, const glm::vec3& o, const glm::vec3& d) {
    float best = INFINITY;
    for (size_t i = 0; i + 2 < m.Indices.size(); i += 3) {
        const glm::vec3 a = m.Positions[m.Indices[i]], b = m.Positions[m.Indices[i + 1]],
                        c = m.Positions[m.Indices[i + 2]];
        const glm::vec3 e1 = b - a, e2 = c - a, n = glm::cross(e1, e2);
        if (glm::dot(n, d) >= 0.0f) continue;  // turned away
        const glm::vec3 p = glm::cross(d, e2);
        const float det = glm::dot(e1, p);
        if (std::abs(det) < 1e-12f) continue;
        const glm::vec3 s = o - a;
        const float u = glm::dot(s, p) / det;
        const glm::vec3 q = glm::cross(s, e1);
        const float v = glm::dot(d, q) / det;
        const float t = glm::dot(e2, q) / det;
        if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f && t > 0.0f) best = std::min(best, t);
    }
    return best;
}

std::string ReadRecipes() {
    std::ifstream in(std::string(BT_DATA_DIR) + "/meshes/recipes.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(HiddenFacesTest, CharactersAndZombiesLookTheSameFromEverySide) {
    const std::string text = ReadRecipes();
    ASSERT_FALSE(text.empty());
    std::string error;
    const auto lib = bt::mesh::MeshLibrary::FromJson(text, &error);
    ASSERT_TRUE(lib) << error;
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, true, true);
    std::map<std::string, nlohmann::json> parts;  // each recipe's shapes
    for (const auto& r : file["recipes"]) {
        const std::string name = r["name"];
        if (r.contains("parts"))
            parts[name] = r["parts"];
        else if (r.contains("variantOf") && parts.count(r["variantOf"]))
            parts[name] = parts[r["variantOf"]];
    }
    size_t checked = 0, dropped = 0;
    for (const auto& [name, shapes] : parts) {
        if (name.rfind("zombie_", 0) != 0 && name.rfind("character_", 0) != 0) continue;
        SCOPED_TRACE(name);
        // Every shape on its own (nothing to hide it), all in one mesh.
        Mesh whole;
        for (const auto& shape : shapes) {
            nlohmann::json one = shape;
            one["color"] = "#ffffff";
            const nlohmann::json single = {
                {"recipes", {{{"name", "one"}, {"kind", "parts"}, {"parts", {one}}}}}};
            const auto piece = bt::mesh::MeshLibrary::FromJson(single.dump(), &error);
            ASSERT_TRUE(piece) << error;
            const Mesh* p = piece->Find("one");
            const auto base = static_cast<uint32_t>(whole.Positions.size());
            whole.Positions.insert(whole.Positions.end(), p->Positions.begin(), p->Positions.end());
            for (uint32_t i : p->Indices) whole.Indices.push_back(base + i);
        }
        const Mesh* made = lib->Find(name);
        ASSERT_NE(made, nullptr);
        dropped += whole.TriangleCount() - made->TriangleCount();
        // Rays from all round, a jittered grid across the part's bounds each.
        const glm::vec3 lo = made->Bounds.Min, hi = made->Bounds.Max, centre = (lo + hi) * 0.5f;
        const float reach = glm::length(hi - lo) * 1.05f;  // across the grid, which the part fills
        int mismatches = 0, rays = 0, hits = 0;
        for (int k = 0; k < 32; ++k) {
            // Fibonacci sphere of directions.
            const float z = 1.0f - (static_cast<float>(k) + 0.5f) / 16.0f;
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z)), a = static_cast<float>(k) * 2.39996f;
            const glm::vec3 d = -glm::normalize(glm::vec3(r * std::cos(a), z, r * std::sin(a)));
            const glm::vec3 side =
                glm::normalize(glm::cross(d, std::abs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
            const glm::vec3 up = glm::cross(side, d);
            for (int i = 0; i < 16; ++i) {
                for (int j = 0; j < 16; ++j) {
                    const float jitter = 0.37f * static_cast<float>((i * 7 + j * 13 + k) % 11) / 11.0f;
                    const float u = ((static_cast<float>(i) + jitter) / 16.0f - 0.5f) * reach;
                    const float v = ((static_cast<float>(j) + 0.5f - jitter) / 16.0f - 0.5f) * reach;
                    const glm::vec3 o = centre - d * (reach + 1.0f) + side * u + up * v;
                    const float full = Nearest(whole, o, d), cut = Nearest(*made, o, d);
                    ++rays;
                    hits += std::isfinite(full) ? 1 : 0;
                    if (std::isfinite(full) != std::isfinite(cut) ||
                        (std::isfinite(full) && std::abs(full - cut) > 1e-4f)) {
                        ++mismatches;
                    }
                }
            }
        }
        EXPECT_GT(hits, rays / 40) << "the rays find the part";
        // Only rays grazing an edge exactly may disagree.
        EXPECT_LE(mismatches, rays / 2000) << mismatches << " of " << rays << " rays see something else";
        ++checked;
    }
    EXPECT_GE(checked, 20u);
    EXPECT_GT(dropped, 0u) << "the parts bury faces: some go";
}

}  // namespace
