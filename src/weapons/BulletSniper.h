#pragma once
// The sniper round: damages every enemy whose collider it passes through and
// stops at the first other obstacle, where it may show a spark. Its motion
// and lifetime are its template's own.

#include <vector>

#include "core/PoolObject.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Template.h"
#include "weapons/ShotCounted.h"

namespace bt {

class PlayerShooting;

class BulletSniper : public Component, public IPoolUser, public ShotCounted {
public:
    static void Reflect(Fields<BulletSniper>& f) { f.Field("m_hitEffect", &BulletSniper::m_hitEffect).Optional(); }

    // Shown where the round stops. Configured, optional.
    const Template* m_hitEffect = nullptr;

    void PooledTemplates(std::vector<PoolObject>& out) const override {
        if (m_hitEffect != nullptr) out.push_back(PoolObject{m_hitEffect, 1});
    }

protected:
    void OnDisable() override { m_shooter.Reset(); }
    void OnTriggerEntered(SceneObject& other) override;
};

}  // namespace bt
