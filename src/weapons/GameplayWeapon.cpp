#include "weapons/GameplayWeapon.h"

#include "core/Statics.h"
#include "host/SceneObject.h"
#include "host/Transform.h"
#include "weapons/WeaponManager.h"

namespace bt {

void GameplayWeapon::OnCreate() {
    std::vector<Collider*> colliders;
    Owner()->GetComponents<Collider>(colliders);
    for (Collider* c : colliders) {
        if (c->shape == Collider::Shape::BOX) {
            m_boxCollider = c;
            break;
        }
    }
    m_pingPong = GetComponent<PingPongMotion>();
    m_groundScale = GetTransform().LocalScale();
    m_groundRotation = GetTransform().LocalRotation();
}

void GameplayWeapon::OnEnable() {
    // Still the weapon in hand (the hand's object came back): nothing to undo.
    const WeaponManager* manager = WeaponManager::Instance.Get();
    if (!m_taken || (manager != nullptr && manager->m_ActiveWeapon == this)) return;
    // Put away in the hand and handed out again by the pool: it lies where
    // its user placed it, as it lay before it was taken.
    m_taken = false;
    Transform& t = GetTransform();
    t.SetParent(nullptr, true);
    t.SetLocalRotation(m_groundRotation);
    t.SetLocalScale(m_groundScale);
    if (Collider* c = m_boxCollider.Get()) c->SetEnabled(true);
    if (PingPongMotion* bob = m_pingPong.Get()) bob->SetEnabled(true);
}

void GameplayWeapon::OnTriggerEntered(SceneObject& other) {
    if (m_taken || !Owner()->ActiveInHierarchy() || other.Tag() != Tags::PLAYER) return;
    ActivateWeapon();
}

void GameplayWeapon::ActivateWeapon() {
    m_taken = true;
    Weapon::ActivateWeapon();
    if (Collider* c = m_boxCollider.Get()) c->SetEnabled(false);
    GetTransform().SetLocalScale(glm::vec3(1.0f));
    if (PingPongMotion* bob = m_pingPong.Get()) {
        // Disabling alone would leave its motion running.
        bob->SetEnabled(false);
        bob->StopAllRoutines();
    }
}

}  // namespace bt
