/*
 * Runs the recipe file and hand-written recipe texts through the mesh library and builder, and
 * checks what comes out as plain geometry. The tests that need real recipes share one library,
 * loaded on first use and read-only after that. A general check covers indices, normals, colours
 * and bounds; further tests pin the sizes and positions that level pieces must have in their 20 m
 * cells. The builder is tested apart from any file, on closed shapes built plain and mirrored, and
 * bad recipe texts must fail with a message that names the trouble.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "host/mesh/MeshBuilder.h"
#include "host/mesh/MeshLibrary.h"

namespace bt::mesh {
namespace {

// The lambda runs once, at the first call, so a load error is reported in whichever test comes
// first. A failed load falls back to a library of one box, which leaves a valid object to return a
// reference to; tests that look for real recipes then fail on their own checks.
const MeshLibrary& Library() {
    static const MeshLibrary library = [] {
        std::string error;
        auto loaded = MeshLibrary::LoadFile(std::string(BT_SOURCE_DIR) + "/data/meshes/recipes.json", &error);
        EXPECT_TRUE(loaded) << error;
        return loaded ? std::move(*loaded)
                      : *MeshLibrary::FromJson(R"({"recipes": [{"name": "x", "kind": "parts",
            "parts": [{"shape": "box"}]}]})",
                                               nullptr);
    }();
    return library;
}

// Checks the invariants every generated mesh must hold.
void ExpectWellFormed(const Mesh& m, const std::string& name) {
    ASSERT_FALSE(m.Indices.empty()) << name;
    ASSERT_EQ(m.Indices.size() % 3, 0u) << name;
    ASSERT_EQ(m.Normals.size(), m.Positions.size()) << name;
    ASSERT_EQ(m.Colors.size(), m.Positions.size()) << name;
    for (const std::uint32_t i : m.Indices) {
        ASSERT_LT(i, m.Positions.size()) << name;
    }
    for (std::size_t i = 0; i < m.Positions.size(); ++i) {
        // Unit length is also what lets the dot product in the winding check below be read as the
        // cosine of an angle.
        ASSERT_NEAR(glm::length(m.Normals[i]), 1.0f, 1e-4f) << name << " vertex " << i;
        for (int c = 0; c < 4; ++c) {
            ASSERT_GE(m.Colors[i][c], 0.0f) << name;
            ASSERT_LE(m.Colors[i][c], 1.0f) << name;
        }
        for (int a = 0; a < 3; ++a) {
            // This proves that the bounds contain each vertex, not that they fit tightly.
            ASSERT_GE(m.Positions[i][a], m.Bounds.Min[a]) << name;
            ASSERT_LE(m.Positions[i][a], m.Bounds.Max[a]) << name;
        }
    }
    // Flat shading: each triangle's normal agrees with its winding.
    for (std::size_t t = 0; t < m.Indices.size(); t += 3) {
        const glm::vec3 a = m.Positions[m.Indices[t]];
        const glm::vec3 b = m.Positions[m.Indices[t + 1]];
        const glm::vec3 c = m.Positions[m.Indices[t + 2]];
        // Counter-clockwise corners give a normal toward the viewer. A triangle without area has a
        // zero cross product, which normalises to NaN; the comparison below is then false, so
        // degenerate triangles fail too.
        const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
        // A cosine of 0.99 allows about 8 degrees between the two normals. Just the first corner's
        // normal is compared.
        ASSERT_GT(glm::dot(n, m.Normals[m.Indices[t]]), 0.99f) << name << " triangle " << t / 3;
    }
}

TEST(MeshLibrary, EveryRecipeInTheDataFileIsWellFormed) {
    const MeshLibrary& lib = Library();
    // Without a lower bound, a nearly empty library would pass the loop below with little tested.
    // The one-box fallback stops here.
    ASSERT_GE(lib.Names().size(), 20u);
    for (const auto& name : lib.Names()) {
        const Mesh* mesh = lib.Find(name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_EQ(mesh->Name, name);
        ExpectWellFormed(*mesh, name);
        // The collision soup is held apart from the drawn mesh and has its own vertices, so its
        // indices need their own range check.
        const TriangleSoup* soup = lib.FindCollision(name);
        ASSERT_NE(soup, nullptr) << name;
        ASSERT_FALSE(soup->Indices.empty()) << name;
        for (const std::uint32_t i : soup->Indices) {
            ASSERT_LT(i, soup->Vertices.size()) << name;
        }
    }
    EXPECT_EQ(lib.Find("no_such_mesh"), nullptr);
}

TEST(MeshLibrary, GameNeedsAreCovered) {
    const char* required[] = {"crossing_zebra",
                              "crossing_dashed",
                              "block_plaza",
                              "park_round_trees",
                              "building_low_shop",
                              "building_mid_office",
                              "building_tall_tower",
                              "wall_barrier",
                              "wall_fence",
                              "ground_tile",
                              "character_head",
                              "character_torso",
                              "character_arm",
                              "character_leg",
                              "zombie_head",
                              "zombie_torso",
                              "zombie_arm",
                              "zombie_leg",
                              "bullet",
                              "rocket",
                              "coin",
                              "health_box",
                              "ammo_box",
                              "radio"};
    for (const char* name : required) {
        // EXPECT rather than ASSERT, so one run lists each missing name.
        EXPECT_NE(Library().Find(name), nullptr) << name;
    }
}

TEST(MeshLibrary, PieceConventionsHold) {
    const MeshLibrary& lib = Library();
    // Ground pieces: walkable top at y = 0.
    for (const char* name : {"crossing_zebra", "ground_tile", "block_plaza", "park_mixed"}) {
        // The west side at x = -10 and the far side at z = 10 are measured, which is half of a 20
        // m cell from a centre at the origin.
        EXPECT_NEAR(lib.Find(name)->Bounds.Min.x, -10.0f, 0.05f) << name;
        EXPECT_NEAR(lib.Find(name)->Bounds.Max.z, 10.0f, 0.05f) << name;
    }
    // Road and ground colliders are flat (kerbs at most), so the navmesh sees one floor.
    for (const char* name : {"crossing_zebra", "ground_tile", "block_plaza"}) {
        // The start value lies below any real vertex. A soup without vertices leaves it at -1e9
        // and fails the lower bound of 0.
        float top = -1e9f;
        for (const auto& v : lib.FindCollision(name)->Vertices) {
            top = std::max(top, v.y);
        }
        EXPECT_LE(top, 0.2f) << name;
        EXPECT_GE(top, 0.0f) << name;
    }
    // Wall pieces run from the origin along -X.
    for (const char* name : {"wall_barrier", "wall_fence"}) {
        const MeshBounds b = lib.Find(name)->Bounds;
        // The two ends together fix direction and length: a wall built along +X would have a Max.x
        // near 10 and fail here.
        EXPECT_NEAR(b.Max.x, 0.0f, 0.1f) << name;
        EXPECT_NEAR(b.Min.x, -10.0f, 0.1f) << name;
    }
    // Taller recipes are taller buildings.
    EXPECT_GT(lib.Find("building_tall_tower")->Bounds.Max.y, lib.Find("building_mid_office")->Bounds.Max.y);
    EXPECT_GT(lib.Find("building_mid_office")->Bounds.Max.y, lib.Find("building_low_shop")->Bounds.Max.y);
}

// The pieces of every world follow the block's conventions: ground pieces
// cover their 20 m cell with a flat floor, walls run 10 m along -X, the props
// of a lot stay off the road (the kerb is 6 m from a centre), clutter fits in
// a lane, and no piece is heavy for the software renderer.
TEST(MeshLibrary, EveryWorldsPiecesFitTheBlock) {
    const MeshLibrary& lib = Library();
    // The role picks which checks in the switch below apply to a piece.
    enum Role { GROUND, PARK, WALL, LOT_PROP, CLUTTER };
    const struct {
        const char* name;
        Role role;
    } pieces[] = {
        {"crossing_zebra", GROUND},       {"block_plaza", GROUND},          {"park_pines", PARK},
        {"harbor_crossing_yard", GROUND}, {"harbor_crossing_plain", GROUND}, {"harbor_lot", GROUND},
        {"harbor_lot_lamps", GROUND},     {"harbor_basin", GROUND},         {"suburb_street", GROUND},
        {"suburb_street_dashed", GROUND}, {"suburb_lot", GROUND},           {"suburb_lawn_trees", PARK},
        {"ground_harbor", GROUND},        {"ground_lawn", GROUND},
        {"wall_barrier", WALL},           {"wall_quay", WALL},              {"wall_quay_fence", WALL},
        {"wall_picket", WALL},            {"wall_hedge", WALL},             {"building_brick_flats", LOT_PROP},
        {"container_yard", LOT_PROP},     {"crane_gantry", LOT_PROP},       {"quay_stores", LOT_PROP},
        {"basin_edge", LOT_PROP},         {"warehouse_blue", LOT_PROP},     {"warehouse_rust", LOT_PROP},
        {"house_gable", LOT_PROP},        {"house_gable_blue", LOT_PROP},   {"house_bungalow", LOT_PROP},
        {"house_bungalow_green", LOT_PROP}, {"car_sedan", CLUTTER},         {"car_wreck", CLUTTER},
        {"barricade", CLUTTER},           {"debris_pile", CLUTTER},         {"crate_stack", CLUTTER},
        {"drum_cluster", CLUTTER},        {"forklift", CLUTTER},            {"wheelie_bins", CLUTTER},
    };
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.name);
        const Mesh* m = lib.Find(piece.name);
        ASSERT_NE(m, nullptr);
        // Three indices make a triangle, so the limit of 3000 stands for 9000 indices.
        EXPECT_LE(m->Indices.size() / 3, 3000u) << "too many triangles";
        const MeshBounds b = m->Bounds;
        // The height is taken from the collider, not the drawn mesh, so the minimum heights below
        // ask for something solid. With no vertices it stays at -1e9 and fails them.
        float top = -1e9f;
        for (const auto& v : lib.FindCollision(piece.name)->Vertices) top = std::max(top, v.y);
        switch (piece.role) {
            case GROUND:
                EXPECT_LE(top, 0.2f) << "the floor is not flat";
                // Ground pieces must also meet the cell size that parks are held to; parks skip
                // the flatness check alone.
                [[fallthrough]];
            case PARK:  // trees stand on it
                EXPECT_NEAR(b.Min.x, -10.0f, 0.05f);
                EXPECT_NEAR(b.Max.z, 10.0f, 0.05f);
                break;
            case WALL:
                EXPECT_NEAR(b.Max.x, 0.0f, 0.1f);
                EXPECT_NEAR(b.Min.x, -10.0f, 0.1f);
                EXPECT_GE(top, 0.6f) << "a wall low enough to step over";
                break;
            case LOT_PROP:
                for (int a : {0, 2}) {
                    // The larger of -Min and Max is the farthest reach from the centre on that
                    // axis. A prop from -5 to 4 reaches 5 and passes; one from -6.5 to 2 reaches
                    // 6.5 and fails.
                    EXPECT_LT(std::max(-b.Min[a], b.Max[a]), 6.0f) << "reaches the road on axis " << a;
                }
                EXPECT_GE(top, 0.5f) << "nothing solid";
                break;
            case CLUTTER:
                // The same reach, taken over both ground axes at once: 2.6 m to each side of the
                // origin, so at most 5.2 m across.
                EXPECT_LT(std::max({-b.Min.x, b.Max.x, -b.Min.z, b.Max.z}), 2.6f) << "wider than a lane";
                EXPECT_GE(top, 0.5f) << "nothing solid";
                break;
        }
    }
}

TEST(MeshLibrary, ZombieVariantKeepsShapeAndChangesColours) {
    const Mesh* human = Library().Find("character_arm");
    const Mesh* zombie = Library().Find("zombie_arm");
    ASSERT_TRUE(human && zombie);
    // Exact equality, vertex by vertex and in the same order; a variant that rebuilt the shape
    // with any rounding difference would fail.
    ASSERT_EQ(human->Positions, zombie->Positions);
    // One differing colour is enough to pass.
    EXPECT_NE(human->Colors, zombie->Colors);
}

TEST(MeshBuilder, ClosedPrimitivesFaceOutwards) {
    // Off the origin, so that mirroring really moves the shape and a wrong centre would show.
    const glm::vec3 c(1, 2, 3);
    const struct {
        const char* What;
        // A plain function pointer works because the lambdas below capture nothing.
        void (*Build)(MeshBuilder&, glm::vec3);
    } cases[] = {
        {"box",
         [](MeshBuilder& b, glm::vec3 at) {
             b.Box(at, {1, 2, 0.5f}, glm::vec4(1), 30.0f);
         }},
        {"sphere", [](MeshBuilder& b, glm::vec3 at) { b.Sphere(at, 1.0f, 1, glm::vec4(1)); }},
        {"prism x",
         [](MeshBuilder& b, glm::vec3 at) {
             // The start is moved back by half of the length 2, which puts the test's centre point
             // in the middle of the prism. The cones below are moved back by half of their height
             // of 1.
             b.Prism(at - glm::vec3(1, 0, 0), Axis::X, 0.5f, 2, 6, glm::vec4(1));
         }},
        {"prism y",
         [](MeshBuilder& b, glm::vec3 at) {
             b.Prism(at - glm::vec3(0, 1, 0), Axis::Y, 0.5f, 2, 6, glm::vec4(1));
         }},
        {"prism z",
         [](MeshBuilder& b, glm::vec3 at) {
             b.Prism(at - glm::vec3(0, 0, 1), Axis::Z, 0.5f, 2, 6, glm::vec4(1));
         }},
        {"cone z",
         [](MeshBuilder& b, glm::vec3 at) {
             b.Cone(at - glm::vec3(0, 0, 0.5f), Axis::Z, 0.5f, 1, 7, glm::vec4(1));
         }},
        {"cone x",
         [](MeshBuilder& b, glm::vec3 at) {
             b.Cone(at - glm::vec3(0.5f, 0, 0), Axis::X, 0.5f, 1, 7, glm::vec4(1));
         }},
    };
    for (const auto& k : cases) {
        // Each run gets a fresh mesh and builder, so no transform or triangle carries over.
        for (const bool mirrored : {false, true}) {
            Mesh m;
            MeshBuilder b(m);
            if (mirrored) {
                // The matrix is given by columns; the first one negates x. Such a mirror reverses
                // the winding of each triangle, so normals taken from unadjusted corners would
                // point inwards.
                b.SetTransform(glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0),
                                         glm::vec4(0, 0, 0, 1)));
            }
            k.Build(b, c);
            // The point (1, 2, 3) lands at (-1, 2, 3).
            const glm::vec3 centre = mirrored ? glm::vec3(-c.x, c.y, c.z) : c;
            ASSERT_FALSE(m.Indices.empty()) << k.What;
            for (std::size_t t = 0; t < m.Indices.size(); t += 3) {
                const glm::vec3 mid = (m.Positions[m.Indices[t]] + m.Positions[m.Indices[t + 1]] +
                                       m.Positions[m.Indices[t + 2]]) /
                                      3.0f;
                // These shapes are convex and surround the centre, so the way from the centre to a
                // triangle's middle has a positive dot product with an outward normal. An inward
                // normal makes it negative.
                EXPECT_GT(glm::dot(m.Normals[m.Indices[t]], mid - centre), 0.0f)
                    << k.What << (mirrored ? " mirrored" : "") << " triangle " << t / 3;
            }
        }
    }
}

TEST(MeshLibrary, BadRecipesAreRejectedWithTheRecipeName) {
    const struct {
        const char* Text;
        // A fragment the message must contain, so that a text rejected for some other reason does
        // not pass. The first case includes the quotes, since a bare letter a could turn up in
        // almost any message.
        const char* Mentions;
    } cases[] = {
        {R"({"recipes": [{"name": "a", "kind": "spaceship"}]})", "\"a\""},
        {R"({"recipes": [{"name": "a", "kind": "ground", "color": "#ffffff", "lanes": 4}]})", "lanes"},
        {R"({"recipes": [{"name": "a", "kind": "building", "floors": 500}]})", "floors"},
        {R"({"recipes": [{"name": "a", "kind": "ground", "color": "#12"}]})", "color"},
        {R"({"recipes": [{"name": "a", "kind": "ground", "color": "$nothing"}]})", "nothing"},
        {R"({"recipes": [{"name": "a", "kind": "parts", "parts": [{"shape": "box", "size": [1, 1]}]}]})",
         "part 0"},
        {R"({"recipes": [{"name": "a", "kind": "parts", "parts": []}]})", "parts"},
        {R"({"recipes": [{"name": "a", "variantOf": "b"}]})", "variantOf"},
        {R"({"recipes": [{"name": "a", "variantOf": "b"}, {"name": "b", "variantOf": "a"}]})", "circular"},
        {R"({"recipes": [{"name": "a", "kind": "ground"}, {"name": "a", "kind": "ground"}]})", "twice"},
        {R"({"recipes": [{"kind": "ground"}]})", "name"},
        {R"({"palette": {"x": "red"}, "recipes": [{"name": "a", "kind": "ground", "color": "#ffffff"}]})",
         "palette"},
        {R"({"recipes": []})", "recipes"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so a message left by an earlier case cannot satisfy this one.
        std::string error;
        EXPECT_FALSE(MeshLibrary::FromJson(c.Text, &error)) << c.Text;
        EXPECT_NE(error.find(c.Mentions), std::string::npos) << c.Text << " -> " << error;
    }
}

}  // namespace
}  // namespace bt::mesh
