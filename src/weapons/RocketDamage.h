#pragma once
// A rocket (or an exploding arrow): explodes on its first contact, shows the
// enemy or rubble explosion, shakes the camera and announces a blast that
// every enemy weighs by its own distance.

#include <cstdint>

#include "enemies/EnemyLinks.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Template.h"
#include "weapons/ShotCounted.h"

namespace bt {

class PlayerShooting;

class RocketDamage : public Component, public IBlastSource, public ShotCounted {
public:
    static void Reflect(Fields<RocketDamage>& f);

    float explosionRadius = 0.0f;
    // Carried with the rocket; the enemies' blast damage does not use it.
    float MaxDamage = 0.0f;
    const Template* Explosion = nullptr;
    const Template* RubbleExplosion = nullptr;
    const Template* explosionToPlay = nullptr;
    uint32_t shootableMask = 0;

    float ExplosionRadius() const override { return explosionRadius; }
    void PlayEffect(const Template* effect);

protected:
    void OnCreate() override;
    void OnDisable() override { m_shooter.Reset(); }
    void OnTriggerEntered(SceneObject& other) override;
};

}  // namespace bt
