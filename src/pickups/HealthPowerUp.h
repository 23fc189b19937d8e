#pragma once
// A health pickup. A touch only announces it: the player's health takes it
// (and deactivates it) when it is below its starting health; at full health
// the pickup stays, without its ring, until its lifetime ends.

#include "pickups/PowerUpItem.h"

namespace bt {

class HealthPowerUp : public PowerUpItem {
public:
    static void Reflect(Fields<HealthPowerUp>& f) { ReflectPowerUpItemFields(f); }

protected:
    void OnTriggerEntered(SceneObject& other) override;
};

}  // namespace bt
