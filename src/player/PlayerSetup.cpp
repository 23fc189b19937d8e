/*
 * Reads the bought levels and passes the starting health and armor to the PlayerHealth on the same
 * object, by the same sums as PlayerController::InitializePlayerUpgrades, so a change to one
 * formula has to be made in both.
 */
#include "player/PlayerSetup.h"

#include "core/Statics.h"
#include "player/PlayerHealth.h"
#include "progress/GameControl.h"

namespace bt {

void PlayerSetup::OnFirstFrame() {
    PlayerHealth* health = GetComponent<PlayerHealth>();
    if (health == nullptr) return;
    int32_t healthLevel = 0, armorLevel = 0;
    if (GameControl* gc = GameControl::Instance.Get()) {
        healthLevel = gc->GetUpgrade(Statics::HEALTH_UPGRADE);
        armorLevel = gc->GetUpgrade(Statics::ARMOR_UPGRADE);
    }
    health->InitializeHealth(100.0f + static_cast<float>(Statics::HEALTH_UPGRADE_AMOUNT * healthLevel),
                             static_cast<float>(Statics::ARMOR_UPGRADE_AMOUNT * armorLevel));
}

}  // namespace bt
