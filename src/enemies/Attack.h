#pragma once
// A melee strike: a fixed damage dealt to a target through ITakeDamage,
// blood on the target and the strike sound.

#include <memory>

#include "core/PoolObject.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/Template.h"
#include "host/audio/AudioClip.h"

namespace bt {

class AudioSource;

class Attack : public Component, public IPoolUser {
public:
    static void Reflect(Fields<Attack>& f) {
        ReflectAttack(f);
        f.Operation("GiveDamage", &Attack::GiveDamage);
    }

    const Template* m_BloodObj = nullptr;
    std::shared_ptr<const AudioClip> m_AttackClip;
    AudioSource* m_audio = nullptr;
    Handle<SceneObject> m_target;
    Transform* m_transform = nullptr;
    float damage = 0.0f;

    // Strikes m_target now.
    virtual void GiveDamage();
    // Called when a target is chosen (a spawn): readies the target to carry
    // this strike's blood without allocating during play.
    void PrepareTarget(SceneObject& target) const;
    // One blood effect per attacker: it lasts less than a strike takes.
    void PooledTemplates(std::vector<PoolObject>& out) const override {
        if (m_BloodObj != nullptr) out.push_back(PoolObject{m_BloodObj, 1});
    }

protected:
    template <typename T>
    static void ReflectAttack(Fields<T>& f) {
        f.template Field<const Template*>("m_BloodObj", &T::m_BloodObj);
        f.template Field<std::shared_ptr<const AudioClip>>("m_AttackClip", &T::m_AttackClip);
        f.template Field<float>("damage", &T::damage);
    }
    void OnCreate() override;
};

}  // namespace bt
