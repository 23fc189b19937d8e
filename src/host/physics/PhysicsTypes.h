#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace bt::physics {

// Opaque handle of a body in a PhysicsWorld. Value 0 is "no body"; a handle
// of a removed body never matches a later body (slot plus generation).
struct BodyId {
    std::uint64_t Value = 0;
    [[nodiscard]] constexpr bool IsValid() const { return Value != 0; }
    constexpr bool operator==(const BodyId&) const = default;
    constexpr auto operator<=>(const BodyId&) const = default;
};

enum class BodyKind : std::uint8_t {
    STATIC,     // never moves (level geometry)
    KINEMATIC,  // moved by the game (agents, scripted projectiles); pushes dynamics
    DYNAMIC,    // simulated with mass and velocity
};

enum class ShapeType : std::uint8_t { BOX, SPHERE, CAPSULE, TRIANGLE_MESH };

// Triangles for a static mesh collider, in the body's local space.
struct TriangleMeshData {
    std::vector<glm::vec3> Vertices;
    std::vector<std::uint32_t> Indices;  // three per triangle
};

struct ShapeDesc {
    ShapeType Type = ShapeType::BOX;
    glm::vec3 HalfExtents{0.5f};                   // BOX
    float Radius = 0.5f;                           // SPHERE, CAPSULE
    float Height = 2.0f;                           // CAPSULE: full height tip to tip, along local Y
    glm::vec3 Center{0.0f};                        // offset of the shape from the body origin
    std::shared_ptr<const TriangleMeshData> Mesh;  // TRIANGLE_MESH (static bodies only)

    static ShapeDesc Box(glm::vec3 halfExtents, glm::vec3 center = glm::vec3(0.0f));
    static ShapeDesc Sphere(float radius, glm::vec3 center = glm::vec3(0.0f));
    static ShapeDesc Capsule(float radius, float height, glm::vec3 center = glm::vec3(0.0f));
    static ShapeDesc TriangleMesh(std::shared_ptr<const TriangleMeshData> mesh);
};

struct BodyDesc {
    BodyKind Kind = BodyKind::STATIC;
    ShapeDesc Shape;
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    int Layer = 0;
    bool IsTrigger = false;        // reports overlaps, never pushes anything
    float Mass = 1.0f;             // DYNAMIC only
    float LinearDamping = 0.0f;    // DYNAMIC only
    float AngularDamping = 0.05f;  // DYNAMIC only
    bool FreezeRotation = false;   // DYNAMIC: contacts do not turn it (MoveRotation still does)
    float Friction = 0.5f;
    float Restitution = 0.0f;
    std::uint64_t UserData = 0;  // handed back in hits and events
};

// Whether a query also reports trigger bodies.
enum class QueryTriggers : std::uint8_t { IGNORE, COLLIDE };

struct RaycastHit {
    glm::vec3 Point{0.0f};
    glm::vec3 Normal{0.0f};
    float Distance = 0.0f;  // from the ray origin; 0 for a sweep that starts overlapping
    BodyId Body;
    std::uint64_t UserData = 0;
};

enum class ContactPhase : std::uint8_t { ENTER, EXIT };

// One change of contact between two bodies, gathered during Step and read after it.
// For a trigger pair, A is the trigger body (when both are triggers, either).
struct ContactEvent {
    BodyId A;
    BodyId B;
    std::uint64_t UserDataA = 0;
    std::uint64_t UserDataB = 0;
    ContactPhase Phase = ContactPhase::ENTER;
    bool IsTrigger = false;  // true when at least one of the two is a trigger
    glm::vec3 Point{0.0f};   // a contact point (ENTER only)
    glm::vec3 Normal{0.0f};  // contact normal pointing from B to A (ENTER only)
};

}  // namespace bt::physics
