#pragma once
// Placement of a scene object: local position, rotation and scale relative to
// its parent, and the world placement derived from the chain of parents.

#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace bt {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject* owner) : m_owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject* Owner() const { return m_owner; }

    const glm::vec3& LocalPosition() const { return m_localPosition; }
    const glm::quat& LocalRotation() const { return m_localRotation; }
    const glm::vec3& LocalScale() const { return m_localScale; }
    void SetLocalPosition(const glm::vec3& p) { m_localPosition = p; }
    void SetLocalRotation(const glm::quat& q) { m_localRotation = glm::normalize(q); }
    void SetLocalScale(const glm::vec3& s) { m_localScale = s; }

    // A root's world placement is its local one: read in place, no call.
    glm::vec3 Position() const { return m_parent == nullptr ? m_localPosition : ParentedPosition(); }
    glm::quat Rotation() const { return m_parent == nullptr ? m_localRotation : ParentedRotation(); }
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& world);
    void SetRotation(const glm::quat& world);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
        SetPosition(p);
        SetRotation(q);
    }
    // Euler angles in degrees (applied Y, then X, then Z).
    glm::vec3 EulerAngles() const;
    glm::vec3 LocalEulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);

    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }

    void Translate(const glm::vec3& worldDelta) { SetPosition(Position() + worldDelta); }
    // Rotates about an axis of the object's own frame by degrees.
    void RotateLocal(const glm::vec3& axis, float degrees);
    // Rotates about a world axis by degrees.
    void RotateWorld(const glm::vec3& axis, float degrees);
    void LookAt(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorld() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const { return Rotation() * local; }

    Transform* Parent() const { return m_parent; }
    // Re-parents; with worldPositionStays the world placement is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& Children() const { return m_children; }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // Room for this many children, so adding them later allocates nothing.
    void ReserveChildren(size_t count) { m_children.reserve(count); }
    Transform* GetChild(int i) const { return m_children.at(static_cast<size_t>(i)); }
    // Finds a descendant by a '/'-separated path of names.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    Transform* Root();

private:
    friend class Scene;
    void DetachChild(Transform* child);
    glm::vec3 ParentedPosition() const;
    glm::quat ParentedRotation() const;

    SceneObject* m_owner;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
};

// Rotation from Euler angles in degrees, in the order Y, X, Z, and back
// (each angle in [0, 360)).
glm::quat EulerDegrees(const glm::vec3& degrees);
glm::vec3 ToEulerDegrees(const glm::quat& q);

}  // namespace bt
