#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "host/physics/LayerMask.h"
#include "host/physics/PhysicsLayers.h"
#include "host/physics/PhysicsTypes.h"

namespace bt::physics {

struct BodyPose {
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// One move of a batch handed to PhysicsWorld::MovePoses.
struct PoseMove {
    BodyId Body;
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// How the world keeps the broadphase bounds of kinematic bodies: a grid over
// the ground (the game's choice: a horde moves a little on every step), or a
// tree, which gives the same results and is kept to check the grid against.
enum class KinematicIndex : std::uint8_t { GRID, TREE };

// The collision world of one level: static level colliders, kinematic and
// dynamic bodies, trigger volumes, queries and fixed steps.
//
// Contact and trigger changes are gathered inside Step and exposed through
// Events() once Step has returned, so game code never runs inside the solver.
// A pair is reported ENTER once when it starts touching and EXIT once when it
// stops; removing or disabling a body drops its pairs without an EXIT.
//
// Which pairs are tracked: the layer matrix must let the two layers collide,
// and either one body is dynamic, or one is a trigger and the other is not
// static. Static/kinematic pairs without a trigger are never tested.
//
// Under gravity a kinematic body pushes a dynamic one only across the ground
// (at right angles to gravity) and without friction, so a crowd of agents
// pressed round the player shoves it about but neither sinks nor lifts it.
class PhysicsWorld {
public:
    explicit PhysicsWorld(const PhysicsLayers& layers = PhysicsLayers::Active(),
                          glm::vec3 gravity = glm::vec3(0.0f, -9.81f, 0.0f),
                          KinematicIndex kinematicIndex = KinematicIndex::GRID);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Returns an invalid id when the description is unusable (bad layer,
    // non-positive mass of a dynamic body, a dynamic triangle mesh, empty mesh).
    BodyId AddBody(const BodyDesc& desc);
    bool RemoveBody(BodyId body);
    [[nodiscard]] bool Contains(BodyId body) const;
    [[nodiscard]] std::size_t BodyCount() const { return m_bodyCount; }

    // A disabled body stays allocated but takes no part in steps or queries.
    void SetEnabled(BodyId body, bool enabled);
    [[nodiscard]] bool IsEnabled(BodyId body) const;

    // Teleport: places the body without sweeping and clears any pending motion.
    void SetPose(BodyId body, glm::vec3 position, glm::quat rotation);
    [[nodiscard]] BodyPose GetPose(BodyId body) const;
    // Physics-aware moves: a kinematic body gets there during the next step and
    // pushes dynamic bodies on the way; a dynamic body is placed and woken.
    void MovePosition(BodyId body, glm::vec3 position);
    void MoveRotation(BodyId body, glm::quat rotation);
    // Both moves at once (one lookup, one transform).
    void MovePose(BodyId body, glm::vec3 position, glm::quat rotation);
    // MovePose for each move, in order. The bodies of a horde lie all over
    // memory and a move is mostly waiting for them: the data of the moves a
    // few places further on are fetched while one is carried out.
    void MovePoses(std::span<const PoseMove> moves);

    void SetLinearVelocity(BodyId body, glm::vec3 velocity);
    [[nodiscard]] glm::vec3 GetLinearVelocity(BodyId body) const;
    void SetAngularVelocity(BodyId body, glm::vec3 velocity);
    [[nodiscard]] glm::vec3 GetAngularVelocity(BodyId body) const;
    void SetDamping(BodyId body, float linear, float angular);
    void SetFreezeRotation(BodyId body, bool freeze);

    void SetUserData(BodyId body, std::uint64_t userData);
    [[nodiscard]] std::uint64_t GetUserData(BodyId body) const;
    // Moves the body to another layer; its pairs are rebuilt on the next step.
    bool SetLayer(BodyId body, int layer);
    [[nodiscard]] int GetLayer(BodyId body) const;
    [[nodiscard]] BodyKind GetKind(BodyId body) const;
    [[nodiscard]] bool IsTrigger(BodyId body) const;

    // Closest hit along a ray. `direction` need not be unit length.
    [[nodiscard]] std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                    LayerMask mask,
                                                    QueryTriggers triggers = QueryTriggers::IGNORE) const;

    // Every body that a sphere moved from `origin` along `direction` meets
    // within `maxDistance`, one hit per body, nearest first (bodies met at
    // the same distance in a fixed order, whatever the broadphase). Bodies
    // that already overlap the sphere at the start come first with distance 0.
    // Writes at most out.size() hits (the nearest ones) and returns how many.
    std::size_t SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                              LayerMask mask, std::span<RaycastHit> out,
                              QueryTriggers triggers = QueryTriggers::IGNORE) const;

    // Bodies overlapping a sphere, each once, in no particular order.
    std::size_t OverlapSphere(glm::vec3 center, float radius, LayerMask mask, std::span<BodyId> out,
                              QueryTriggers triggers = QueryTriggers::IGNORE) const;

    // One simulation step of `dt` seconds (the caller owns the fixed-step loop).
    void Step(float dt);
    // Contact and trigger changes of the last Step, valid until the next one.
    [[nodiscard]] std::span<const ContactEvent> Events() const;

    void SetGravity(glm::vec3 gravity);
    [[nodiscard]] const PhysicsLayers& Layers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::size_t m_bodyCount = 0;
};

}  // namespace bt::physics
