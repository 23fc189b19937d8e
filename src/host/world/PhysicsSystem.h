#pragma once
// Binds the physics world to scene objects: colliders and rigid bodies as
// components, transforms kept in step with bodies, trigger events delivered
// to the components of both objects after each world step, and the queries
// game code calls (raycasts, sphere sweeps) with hits that name objects.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Engine.h"
#include "host/Reflection.h"
#include "host/physics/PhysicsWorld.h"

namespace bt {

class Collider;
class Rigidbody;

struct Hit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    SceneObject* object = nullptr;
    Collider* collider = nullptr;
};

class PhysicsSystem final : public EngineSystem {
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;
    // The system of the running engine, or null.
    static PhysicsSystem* Current();

    physics::PhysicsWorld& World() { return *m_world; }

    std::optional<Hit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, uint32_t mask,
                               bool hitTriggers = false) const;
    // Every hit of a swept sphere, nearest first, into out; returns the count.
    size_t SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance, uint32_t mask,
                         std::span<Hit> out) const;
    size_t OverlapSphere(glm::vec3 centre, float radius, uint32_t mask, std::span<Collider*> out) const;

    // Colliders tell the system about themselves.
    void Register(Collider* c);
    void Unregister(Collider* c);
    // A collider whose body was made (or was enabled again) joins the list the
    // steps walk: kinematic and dynamic ones for good, static ones until the
    // next step has placed them.
    void Track(Collider* c);
    void Untrack(Collider* c);
    Collider* ColliderOf(uint64_t userData) const;
    // Static colliders as one triangle soup (world space), for the navmesh.
    void GatherStaticTriangles(std::vector<glm::vec3>& vertices, std::vector<uint32_t>& indices) const;

    void PhysicsStep(float stepSeconds) override;
    void AfterPhysicsStep() override;

private:
    Engine& m_engine;
    std::unique_ptr<physics::PhysicsWorld> m_world;
    std::vector<Collider*> m_colliders;  // slot = user data - 1
    std::vector<uint32_t> m_freeSlots;
    // Compact lists; a collider knows its place in its list.
    std::vector<Collider*> m_moving;          // kinematic and dynamic bodies
    std::vector<Collider*> m_pendingStatics;  // static bodies made or enabled since the last step
    // The dynamic ones of m_moving (a few), whose objects follow their bodies
    // after each step: a horde of kinematic agents is not walked twice.
    std::vector<Collider*> m_dynamic;
    // The kinematic moves of a step, gathered from m_moving and handed to the
    // world in one batch.
    std::vector<physics::PoseMove> m_kinematicMoves;
    mutable std::vector<physics::RaycastHit> m_scratch;
    std::vector<physics::ContactEvent> m_events;
};

// A collision shape on a scene object. Without a rigid body, a collider
// marked static is level scenery (and walls off the navigation mesh); any
// other collider follows its object as a kinematic body.
// Scenery is placed once: a static collider follows the moves made to its
// object until the first physics step after its body was made or it was
// enabled (so a level piece can be turned and parented right after it is
// instantiated); later moves need a disable and enable to take effect.
class Collider : public Component {
public:
    static void Reflect(Fields<Collider>& f);

    enum class Shape : int32_t { BOX = 0, SPHERE = 1, CAPSULE = 2, MESH = 3 };
    Shape shape = Shape::BOX;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};       // box: full size
    float radius = 0.5f;        // sphere, capsule
    float height = 2.0f;        // capsule, along Y
    std::string mesh;           // mesh recipe whose collision soup is used
    bool isTrigger = false;
    bool isStatic = false;
    // Part of the navigation mesh's obstacles (static colliders only).
    bool carvesNavMesh = true;

    physics::BodyId Body() const { return m_body; }
    physics::BodyKind BodyKind() const { return m_kind; }
    uint64_t UserData() const { return m_userData; }
    Rigidbody* AttachedRigidbody() const { return m_rigidbody; }

    // Engine side. A kinematic body's move goes to `kinematicMoves` for the
    // world to carry out with the others; the rest are placed at once.
    void SyncToBody(std::vector<physics::PoseMove>& kinematicMoves);
    // Fetches the transform that SyncToBody reads into the cache.
    void PrefetchTransform() const;
    void SyncFromBody();
    void SetUserData(uint64_t u) { m_userData = u; }
    // The system is going away before the collider.
    void Detach() {
        m_system = nullptr;
        m_body = {};
        trackIndex = -1;
    }
    glm::vec3 lastPosition{0.0f};
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    int trackIndex = -1;  // place in the system's list for the body's kind, -1 when in none

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    bool MakeBody();
    PhysicsSystem* m_system = nullptr;
    physics::BodyId m_body;
    physics::BodyKind m_kind = physics::BodyKind::STATIC;
    uint64_t m_userData = 0;
    Rigidbody* m_rigidbody = nullptr;
};

class Rigidbody : public Component {
public:
    static void Reflect(Fields<Rigidbody>& f);
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool isKinematic = false;
    bool freezeRotation = true;

    glm::vec3 Velocity() const;
    void SetVelocity(glm::vec3 v);
    // Physics-aware turn: the body turns during the next step.
    void MoveRotation(glm::quat q);
    void MovePosition(glm::vec3 p);

    Collider* Owner_Collider() const;
};

// Registers Collider and Rigidbody.
void RegisterPhysicsComponents();

}  // namespace bt
