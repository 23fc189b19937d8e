#pragma once
// An ammunition pickup. A touch only announces it: the weapon catalogue
// shares it out (and deactivates it) while some weapon is not full; with
// every weapon full the pickup stays, without its ring.

#include "pickups/PowerUpItem.h"

namespace bt {

class AmmoPowerUp : public PowerUpItem {
public:
    static void Reflect(Fields<AmmoPowerUp>& f) { ReflectPowerUpItemFields(f); }

protected:
    void OnTriggerEntered(SceneObject& other) override;
};

}  // namespace bt
