#include "enemies/Attack.h"

#include <glm/gtc/quaternion.hpp>

#include "core/ObjectPooler.h"
#include "enemies/ITakeDamage.h"
#include "host/Engine.h"
#include "host/Scene.h"
#include "host/audio/AudioSource.h"

namespace bt {

void Attack::OnCreate() {
    m_transform = &GetTransform();
    m_audio = GetComponent<AudioSource>();
}

void Attack::PrepareTarget(SceneObject& target) const {
    // Blood stays on whatever it was last put on until it is reused, so a
    // target may come to carry the whole pool: make room before the strikes.
    if (m_BloodObj != nullptr && ObjectPooler::Instance) {
        target.GetTransform().ReserveChildren(ObjectPooler::Instance->PoolSizeOf(m_BloodObj));
    }
}

void Attack::GiveDamage() {
    if (!m_target) return;
    if (auto* victim = m_target->GetComponent<ITakeDamage>()) victim->TakeDamage(damage, Owner());
    if (!m_target) return;
    if (m_BloodObj != nullptr && ObjectPooler::Instance) {
        if (SceneObject* blood = ObjectPooler::Instance->GetPooledObject(m_BloodObj)) {
            Transform& t = blood->GetTransform();
            Transform& target = m_target->GetTransform();
            t.SetParent(&target, false);
            t.SetPosition(target.Position() + glm::vec3(0.0f, 2.0f, 0.0f));
            // Back towards the attacker, turned a little at random.
            t.SetRotation(glm::quatLookAtLH(-m_transform->Forward(), glm::vec3(0, 1, 0)));
            t.RotateLocal(glm::vec3(0, 1, 0),
                          GetScene().GetEngine().CosmeticRng(CosmeticStream::PARTICLES).Range(-20.0f, 20.0f));
            blood->SetActive(true);
        }
    }
    if (m_audio != nullptr) {
        m_audio->clip = m_AttackClip;
        m_audio->Play();
    }
}

}  // namespace bt
