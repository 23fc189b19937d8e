// The CPU-built stream of small meshes: which faces it keeps (those the
// rasteriser would not cull), where their corners land, how they are lit,
// which meshes it takes, and that a steady frame reuses its arrays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "host/mesh/MeshBuilder.h"
#include "host/render/MeshPacking.h"
#include "host/render/SmallMeshBatcher.h"

namespace {

using bt::render::BatchLighting;
using bt::render::BatchVertex;
using bt::render::PackMesh;
using bt::render::SmallMeshBatcher;

constexpr glm::vec4 GREY{0.5f, 0.5f, 0.5f, 1.0f};

bt::render::PackedMesh UnitBox(glm::vec4 color = GREY) {
    bt::mesh::Mesh m;
    bt::mesh::MeshBuilder(m).Box(glm::vec3(0.0f), glm::vec3(0.5f), color);
    return PackMesh(m);
}

glm::vec3 At(const BatchVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// The kept faces of a unit box, each named by the axis and side its corners
// share (e.g. +x: every corner at x = +0.5 of the box's centre).
std::vector<glm::ivec3> KeptFaces(const SmallMeshBatcher& b, glm::vec3 centre) {
    std::vector<glm::ivec3> faces;
    const auto& v = b.Vertices();
    EXPECT_EQ(v.size() % 4, 0u) << "four corners a face";
    for (size_t f = 0; f + 3 < v.size(); f += 4) {
        glm::ivec3 side(0);
        for (int axis = 0; axis < 3; ++axis) {
            int sign = 0;
            for (size_t c = f; c < f + 4; ++c) {
                const float d = At(v[c])[axis] - centre[axis];
                const int s = std::abs(std::abs(d) - 0.5f) < 1e-4f ? (d > 0 ? 1 : -1) : 0;
                sign = c == f ? s : (sign == s ? sign : 0);
            }
            side[axis] = sign;
        }
        faces.push_back(side);
    }
    return faces;
}

TEST(SmallMeshBatcherTest, KeepsTheFacesTurnedToTheEyeWhereverTheInstanceStands) {
    struct Case {
        const char* name;
        glm::mat4 model;
        glm::vec3 eye;
        std::vector<glm::ivec3> faces;  // as a set, in any order
    };
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), {10, 0, 0});
    const glm::mat4 turned = glm::rotate(moved, glm::radians(90.0f), {0, 1, 0});  // +x becomes -z
    const glm::mat4 mirrored = glm::scale(glm::mat4(1.0f), {-1, 1, 1});
    const Case cases[] = {
        {"on an axis", glm::mat4(1.0f), {5, 0, 0}, {{1, 0, 0}}},
        {"past a corner", glm::mat4(1.0f), {4, 5, 6}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"moved away from the eye", moved, {5, 0, 0}, {{-1, 0, 0}}},
        {"turned", turned, {10, 0, -5}, {{0, 0, -1}}},
        // A mirroring transform reverses the windings: the rasteriser culls
        // the face towards the eye and draws the others from inside.
        {"mirrored", mirrored, {5, 0, 0}, {{-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}},
    };
    SmallMeshBatcher b;
    ASSERT_TRUE(b.Prepare(0, UnitBox(), false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchLighting light;
        light.eye = c.eye;
        b.Begin(light);
        b.Add(0, c.model, glm::vec4(1.0f), glm::vec4(0.0f));
        std::vector<glm::ivec3> got = KeptFaces(b, glm::vec3(c.model[3]));
        EXPECT_EQ(b.Indices().size(), c.faces.size() * 6);
        ASSERT_EQ(got.size(), c.faces.size());
        for (const glm::ivec3& want : c.faces) {
            EXPECT_NE(std::find(got.begin(), got.end(), want), got.end())
                << "face " << want.x << "," << want.y << "," << want.z << " kept";
        }
        for (uint32_t i : b.Indices()) EXPECT_LT(i, b.Vertices().size());
    }
}

// Faces under the least area on screen are left out, however they come to
// be small: far away, a small instance, or turned edge-on to the eye.
TEST(SmallMeshBatcherTest, LeavesOutFacesTooSmallOnScreen) {
    struct Case {
        const char* name;
        glm::mat4 model;
        glm::vec3 eye;
        std::vector<glm::ivec3> faces;  // kept, as a set
    };
    const glm::mat4 tiny = glm::scale(glm::mat4(1.0f), glm::vec3(0.01f));
    // 100 pixels a radian and at least 1 square pixel: a square metre head-on
    // is kept up to about 100 m away.
    const Case cases[] = {
        {"near, head-on", glm::mat4(1.0f), {10, 0, 0}, {{1, 0, 0}}},
        {"far", glm::mat4(1.0f), {1000, 0, 0}, {}},
        {"a small instance", tiny, {10, 0, 0}, {}},
        {"just inside the reach", glm::mat4(1.0f), {90, 0, 0}, {{1, 0, 0}}},
        {"just past the reach", glm::mat4(1.0f), {111, 0, 0}, {}},
        // Seen along its plane the +x face is a sliver; the +z face is not.
        {"edge-on", glm::mat4(1.0f), {0.52f, 0, 20}, {{0, 0, 1}}},
    };
    SmallMeshBatcher b;
    ASSERT_TRUE(b.Prepare(0, UnitBox(), false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchLighting light;
        light.eye = c.eye;
        light.pixelsPerRadian = 100.0f;
        light.minFacePixels = 1.0f;
        b.Begin(light);
        b.Add(0, c.model, glm::vec4(1.0f), glm::vec4(0.0f));
        const std::vector<glm::ivec3> got = KeptFaces(b, glm::vec3(c.model[3]));
        EXPECT_EQ(got, c.faces);
        EXPECT_EQ(b.Indices().size(), c.faces.size() * 6);
        EXPECT_EQ(b.Instances(), 1u) << "counted though nothing of it is drawn";
    }
}

TEST(SmallMeshBatcherTest, InstancesAppendInOrderWithTheirOwnCorners) {
    SmallMeshBatcher b;
    ASSERT_TRUE(b.Prepare(3, UnitBox(), false));
    BatchLighting light;
    light.eye = {0, 20, 0};  // above both: each shows its top and the side facing the other
    b.Begin(light);
    b.Add(3, glm::translate(glm::mat4(1.0f), {-2, 0, 0}), glm::vec4(1.0f), glm::vec4(0.0f));
    b.Add(3, glm::translate(glm::mat4(1.0f), {2, 0, 0}), glm::vec4(1.0f), glm::vec4(0.0f));
    ASSERT_EQ(b.Vertices().size(), 16u);
    ASSERT_EQ(b.Indices().size(), 24u);
    EXPECT_EQ(b.Instances(), 2u);
    EXPECT_EQ(KeptFaces(b, {0, 0, 0}).size(), 4u);
    for (size_t i = 0; i < 12; ++i) EXPECT_LT(b.Indices()[i], 8u) << "first instance's triangles";
    for (size_t i = 12; i < 24; ++i) EXPECT_GE(b.Indices()[i], 8u) << "second instance's triangles";
    for (size_t i = 0; i < 16; ++i) {
        const glm::vec3 p = At(b.Vertices()[i]);
        EXPECT_NEAR(std::abs(p.x), 2.0f, 0.5f + 1e-5f);
        EXPECT_EQ(p.x < 0.0f, i < 8);
        EXPECT_TRUE(p.y == 0.5f || std::abs(p.x) == 1.5f) << "on the top or the inner side";
    }
}

// The colours the vertex program finishes: the linear albedo times the
// ambient from the face's side, the sun on faces turned to it only, and far
// corners wholly fogged.
TEST(SmallMeshBatcherTest, LightsFacesAsTheSceneShaderDoes) {
    struct Case {
        const char* name;
        bool gamma;
        glm::vec3 eye;
        glm::vec4 tint;
        float fogAmount;
        glm::vec3 ambient;  // expected, every kept corner
        bool sunlit;
    };
    const float c = 128.0f / 255.0f;  // the grey as the GPU reads the byte
    const float lc = std::pow(c, 2.2f);
    const glm::vec3 sky(0.6f, 0.7f, 0.8f), ground(0.2f, 0.1f, 0.05f), fog(0.3f, 0.3f, 0.4f);
    const Case cases[] = {
        {"top, no gamma", false, {0, 10, 0}, glm::vec4(1.0f), 0.0f, sky * c, true},
        {"top, linear light", true, {0, 10, 0}, glm::vec4(1.0f), 0.0f, sky * lc, true},
        {"top, tinted", true, {0, 10, 0}, {0.5f, 1, 1, 1}, 0.0f, sky * lc * glm::vec3(std::pow(0.5f, 2.2f), 1, 1), true},
        {"side, half sky half ground", false, {10, 0, 0}, glm::vec4(1.0f), 0.0f, (sky + ground) * 0.5f * c, false},
        {"far in the fog", false, {0, 500, 0}, glm::vec4(1.0f), 1.0f, fog, false},
    };
    SmallMeshBatcher b;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(b.Prepare(0, UnitBox(), k.gamma));
        BatchLighting light;
        light.eye = k.eye;
        light.lightDir = {0, -1, 0};
        light.lightColor = glm::vec3(1.0f);
        light.sky = sky;
        light.ground = ground;
        light.fogColor = fog;
        light.fogStart = 10.0f;
        light.fogEnd = 100.0f;
        light.fogAmount = k.fogAmount;
        light.gamma = k.gamma;
        b.Begin(light);
        b.Add(0, glm::mat4(1.0f), k.tint, glm::vec4(0.0f));
        ASSERT_EQ(b.Vertices().size(), 4u);
        for (const BatchVertex& v : b.Vertices()) {
            EXPECT_NEAR(v.ambient[0], k.ambient.r, 1e-4f);
            EXPECT_NEAR(v.ambient[1], k.ambient.g, 1e-4f);
            EXPECT_NEAR(v.ambient[2], k.ambient.b, 1e-4f);
            EXPECT_FLOAT_EQ(v.ambient[3], 1.0f);
            EXPECT_EQ(v.sun[0] + v.sun[1] + v.sun[2] > 0.0f, k.sunlit);
        }
    }
}

TEST(SmallMeshBatcherTest, TakesOnlySmallMeshesThatHaveTriangles) {
    bt::mesh::Mesh big;
    bt::mesh::MeshBuilder mb(big);
    for (int i = 0; i < 30; ++i) mb.Box({static_cast<float>(i), 0, 0}, glm::vec3(0.4f), GREY);  // 720 corners
    SmallMeshBatcher b;
    EXPECT_FALSE(b.Prepare(0, PackMesh(big), true));
    EXPECT_FALSE(b.Prepare(1, PackMesh(bt::mesh::Mesh{}), true));
    EXPECT_TRUE(b.Prepare(2, UnitBox(), true));
    EXPECT_FALSE(b.Has(0));
    EXPECT_FALSE(b.Has(1));
    EXPECT_TRUE(b.Has(2));
    EXPECT_FALSE(b.Has(7));
    b.Begin(BatchLighting{});
    b.Add(0, glm::mat4(1.0f), glm::vec4(1.0f), glm::vec4(0.0f));
    EXPECT_TRUE(b.Vertices().empty()) << "a mesh it does not hold adds nothing";
    b.Forget(2);
    EXPECT_FALSE(b.Has(2));
}

TEST(SmallMeshBatcherTest, ASteadyFrameReusesItsArrays) {
    SmallMeshBatcher b;
    ASSERT_TRUE(b.Prepare(0, UnitBox(), true));
    const auto frame = [&] {
        BatchLighting light;
        light.eye = {3, 4, 5};
        b.Begin(light);
        for (int i = 0; i < 500; ++i) {
            b.Add(0, glm::translate(glm::mat4(1.0f), {static_cast<float>(i % 20), 0, static_cast<float>(i / 20)}),
                  glm::vec4(1.0f), glm::vec4(0.0f));
        }
    };
    frame();
    const BatchVertex* vertices = b.Vertices().data();
    const uint32_t* indices = b.Indices().data();
    const size_t count = b.Vertices().size();
    frame();
    EXPECT_EQ(b.Vertices().size(), count);
    EXPECT_EQ(b.Vertices().data(), vertices);
    EXPECT_EQ(b.Indices().data(), indices);
}

}  // namespace
