/*
 * Computes world placement on demand from local values and the chain of parents, with nothing
 * cached. Reading a world value walks up to the root; writing one converts it into the parent's
 * frame and stores only the local result. Points go through scale, rotation and translation at
 * each level, and the inverse undoes them in reverse. SetParent keeps the parent pointer and the
 * parent's child list in step, and the absence of cycles it guards is what lets these walks end.
 */
#include "host/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "host/SceneObject.h"

namespace bt {

// On a vector the product applies Z first, then X, then Y about fixed axes, which equals turning
// Y, X, Z about the object's own axes.
glm::quat EulerDegrees(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::ParentedPosition() const { return m_parent->TransformPoint(m_localPosition); }

glm::quat Transform::ParentedRotation() const { return glm::normalize(m_parent->Rotation() * m_localRotation); }

// Scales multiply per component and ignore rotation, so the result is only approximate under a
// rotated parent with uneven scale.
glm::vec3 Transform::LossyScale() const {
    if (m_parent == nullptr) return m_localScale;
    return m_parent->LossyScale() * m_localScale;
}

void Transform::SetPosition(const glm::vec3& world) {
    m_localPosition = m_parent == nullptr ? world : m_parent->InverseTransformPoint(world);
}

void Transform::SetRotation(const glm::quat& world) {
    m_localRotation =
        m_parent == nullptr ? glm::normalize(world) : glm::normalize(glm::inverse(m_parent->Rotation()) * world);
}

glm::vec3 Transform::EulerAngles() const { return ToEulerDegrees(Rotation()); }
glm::vec3 Transform::LocalEulerAngles() const { return ToEulerDegrees(m_localRotation); }

glm::vec3 ToEulerDegrees(const glm::quat& q) {
    // Inverse of EulerDegrees (Y, X, Z order).
    const glm::mat3 m = glm::mat3_cast(q);
    // This element is -sin(x); rounding can push it slightly past 1, where asin would give NaN.
    const float x = std::asin(std::clamp(-m[2][1], -1.0f, 1.0f));
    float y, z;
    // Near x = ±90 degrees, Y and Z turn about the same axis and cannot be told apart. Then z is
    // set to 0 and y takes the whole turn: (90, 30, 10) reads back as (90, 20, 0).
    if (std::abs(m[2][1]) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        // The inverse functions return negative angles too; -90 becomes 270.
        if (deg[i] < 0.0f) deg[i] += 360.0f;
    }
    return deg;
}

void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerDegrees(degrees)); }

void Transform::RotateLocal(const glm::vec3& axis, float degrees) {
    // Multiplying on the right turns about the object's own axis, on the left (RotateWorld) about
    // a world axis. The axis must not be zero, as it is normalized.
    SetLocalRotation(m_localRotation * glm::angleAxis(glm::radians(degrees), glm::normalize(axis)));
}

void Transform::RotateWorld(const glm::vec3& axis, float degrees) {
    SetRotation(glm::angleAxis(glm::radians(degrees), glm::normalize(axis)) * Rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 dir = target - Position();
    // A target at the object's own position gives no direction to normalize, so the rotation stays
    // as it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), m_localPosition);
    m *= glm::mat4_cast(m_localRotation);
    return glm::scale(m, m_localScale);
}

glm::mat4 Transform::LocalToWorld() const {
    if (m_parent == nullptr) return LocalMatrix();
    return m_parent->LocalToWorld() * LocalMatrix();
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    const glm::vec3 p = m_localRotation * (m_localScale * local) + m_localPosition;
    return m_parent == nullptr ? p : m_parent->TransformPoint(p);
}

// The parents' placement is undone first, then this one's. With scale 2, position x = 1 and no
// rotation, world x = 5 gives (5 - 1) / 2 = 2. No scale component may be zero.
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    const glm::vec3 p = m_parent == nullptr ? world : m_parent->InverseTransformPoint(world);
    const glm::vec3 unrot = glm::inverse(m_localRotation) * (p - m_localPosition);
    return unrot / m_localScale;
}

void Transform::DetachChild(Transform* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) m_children.erase(it);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    if (parent != nullptr && (parent == this || parent->IsChildOf(this))) return;  // would make a cycle
    // World values must be read before the links change, because they derive from the old parent.
    const glm::vec3 wp = Position();
    const glm::quat wr = Rotation();
    const glm::vec3 ws = LossyScale();
    if (m_parent != nullptr) m_parent->DetachChild(this);
    m_parent = parent;
    if (parent != nullptr) parent->m_children.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // A world scale of 6 under a parent scaled by 2 is stored as 3.
        m_localScale = parent == nullptr ? ws : ws / parent->LossyScale();
    }
    m_owner->OnParentChanged();
}

// Goes down one level per name, taking the first child that matches without trying later siblings
// of the same name. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : cur->m_children) {
            if (c->m_owner->Name() == name) {
                next = c;
                break;
            }
        }
        if (next == nullptr) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// A transform is not its own child, so SetParent tests that case separately.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* p = m_parent; p != nullptr; p = p->m_parent) {
        if (p == other) return true;
    }
    return false;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->m_parent != nullptr) t = t->m_parent;
    return t;
}

}  // namespace bt
