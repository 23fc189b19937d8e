// A dynamic capsule standing on level ground among kinematic agents that
// walk into it: the agents shove it across the ground, but neither push it
// down through the ground nor lift it onto their heads, however many press
// and for however long.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "host/physics/PhysicsWorld.h"

namespace bt::physics {
namespace {

constexpr float DT = 0.02f;
constexpr float TWO_PI = 6.2831853f;

// Flat ground of triangles at y = 0, as a level's street pieces are.
std::shared_ptr<TriangleMeshData> GroundGrid(float half, int cells) {
    auto mesh = std::make_shared<TriangleMeshData>();
    const float step = 2.0f * half / static_cast<float>(cells);
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            mesh->Vertices.push_back(
                {-half + step * static_cast<float>(x), 0.0f, -half + step * static_cast<float>(z)});
        }
    }
    const auto row = static_cast<std::uint32_t>(cells + 1);
    for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(cells); ++z) {
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(cells); ++x) {
            const std::uint32_t a = z * row + x;
            mesh->Indices.insert(mesh->Indices.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
        }
    }
    return mesh;
}

// The player's body: an upright capsule with its feet at the object origin.
BodyDesc Player() {
    BodyDesc d;
    d.Kind = BodyKind::DYNAMIC;
    d.Shape = ShapeDesc::Capsule(0.35f, 1.8f, glm::vec3(0, 0.9f, 0));
    d.Mass = 70.0f;
    d.LinearDamping = 0.9f;
    d.FreezeRotation = true;
    return d;
}

// Agents of two builds, as a horde mixes them.
BodyDesc Agent(int i, glm::vec3 at) {
    BodyDesc d;
    d.Kind = BodyKind::KINEMATIC;
    d.Shape = i % 2 == 0 ? ShapeDesc::Capsule(0.32f, 1.8f, glm::vec3(0, 0.9f, 0))
                         : ShapeDesc::Capsule(0.45f, 2.0f, glm::vec3(0, 1.0f, 0));
    d.Position = at;
    return d;
}

struct Press {
    const char* What;
    int Agents;
    float Arc;          // share of the full circle the agents come from
    float LeanDegrees;  // agents lean towards the body's feet by this much
    int Steps;
};

struct Outcome {
    float MinY = 1e9f;
    float MaxY = -1e9f;
    float Shoved = 0.0f;  // distance across the ground from the start
};

// Agents start on rings round the body and walk at it every step, standing
// off from one another as a crowd's separation keeps them; the body's own
// velocity is zeroed every step, as the player's stick at rest does.
Outcome RunPress(const Press& c) {
    PhysicsWorld world(PhysicsLayers{});
    BodyDesc ground;
    ground.Shape = ShapeDesc::TriangleMesh(GroundGrid(80.0f, 32));
    EXPECT_TRUE(world.AddBody(ground).IsValid());
    const BodyId body = world.AddBody(Player());
    EXPECT_TRUE(body.IsValid());

    std::vector<BodyId> agents;
    std::vector<glm::vec3> at;
    for (int i = 0; i < c.Agents; ++i) {
        const float a = TWO_PI * c.Arc * static_cast<float>(i) / static_cast<float>(c.Agents);
        const float r = 1.5f + 0.8f * static_cast<float>(i % 5);
        at.emplace_back(std::cos(a) * r, 0.0f, std::sin(a) * r);
        agents.push_back(world.AddBody(Agent(i, at.back())));
    }
    Outcome out;
    for (int s = 0; s < c.Steps; ++s) {
        world.SetLinearVelocity(body, glm::vec3(0.0f));
        const glm::vec3 feet = world.GetPose(body).Position;
        const glm::vec3 target(feet.x, 0.0f, feet.z);
        for (int i = 0; i < c.Agents; ++i) {
            const glm::vec3 d = target - at[i];
            const float len = glm::length(d);
            if (len > 0.05f) at[i] += d / len * std::min(len, 1.5f * DT);
        }
        for (int i = 0; i < c.Agents; ++i) {
            for (int j = i + 1; j < c.Agents; ++j) {
                const glm::vec3 d = at[j] - at[i];
                const float len = glm::length(d);
                if (len < 0.7f && len > 1e-4f) {
                    const glm::vec3 push = d / len * (0.7f - len) * 0.5f;
                    at[i] -= push;
                    at[j] += push;
                }
            }
        }
        for (int i = 0; i < c.Agents; ++i) {
            // Facing the body's feet, tipped forward by the lean.
            const glm::vec3 d = target - at[i];
            const glm::quat yaw = glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0, 1, 0));
            const glm::quat lean = glm::angleAxis(glm::radians(c.LeanDegrees), glm::vec3(1, 0, 0));
            world.MovePose(agents[i], at[i], yaw * lean);
        }
        world.Step(DT);
        const glm::vec3 p = world.GetPose(body).Position;
        out.MinY = std::min(out.MinY, p.y);
        out.MaxY = std::max(out.MaxY, p.y);
    }
    const glm::vec3 end = world.GetPose(body).Position;
    out.Shoved = glm::length(glm::vec2(end.x, end.z));
    return out;
}

}  // namespace

TEST(CrowdPress, PressedBodyStaysOnTheGroundAndIsShovedAcrossIt) {
    const Press cases[] = {
        // Upright agents: their pushes are level, but friction along the
        // contact planes once lifted the body onto their heads.
        {"upright ring", 60, 1.0f, 0.0f, 1500},
        // Agents leaning over the body press down on it: once they sank it
        // through the ground.
        {"leaning ring", 60, 1.0f, 13.0f, 1500},
        {"small leaning ring", 12, 1.0f, 13.0f, 1500},
        {"leaning half ring", 30, 0.5f, 13.0f, 800},
    };
    for (const Press& c : cases) {
        const Outcome o = RunPress(c);
        EXPECT_GT(o.MinY, -0.05f) << c.What;
        EXPECT_LT(o.MaxY, 0.05f) << c.What;
        // Agents never stop walking at the body, so it is shoved aside.
        EXPECT_GT(o.Shoved, 0.3f) << c.What;
    }
}

}  // namespace bt::physics
