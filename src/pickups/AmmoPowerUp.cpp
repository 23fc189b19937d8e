/*
 * Reports the player's touch with the ammunition event and ignores other objects.
 */
#include "pickups/AmmoPowerUp.h"

namespace bt {

void AmmoPowerUp::OnTriggerEntered(SceneObject& other) {
    if (!TouchedByPlayer(other)) return;
    AnnounceTouch(&PowerUpManagerEnemy::m_AmmoOnGround, EVENT_TYPE::AMMO_PICKEDUP);
}

}  // namespace bt
