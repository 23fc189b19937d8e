/*
 * Reports the player's touch with the health event and ignores other objects.
 */
#include "pickups/HealthPowerUp.h"

namespace bt {

void HealthPowerUp::OnTriggerEntered(SceneObject& other) {
    if (!TouchedByPlayer(other)) return;
    AnnounceTouch(&PowerUpManagerEnemy::m_HealthOnGround, EVENT_TYPE::HEALTH_PICKEDUP);
}

}  // namespace bt
