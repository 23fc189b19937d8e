#include "pickups/PickupComponents.h"

#include "host/Reflection.h"
#include "pickups/AmmoPowerUp.h"
#include "pickups/CoinPowerup.h"
#include "pickups/FloatingLabel.h"
#include "pickups/HealthPowerUp.h"
#include "pickups/PowerUpItem.h"
#include "pickups/PutOnFire.h"
#include "pickups/Radio.h"

namespace bt {

void RegisterPickupComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<PowerUpItem>("PowerUpItem");
    r.Register<CoinPowerup>("CoinPowerup");
    r.Register<HealthPowerUp>("HealthPowerUp");
    r.Register<AmmoPowerUp>("AmmoPowerUp");
    r.Register<Radio>("Radio");
    r.Register<PutOnFire>("PutOnFire");
    r.Register<FloatingLabel>("FloatingLabel");
}

}  // namespace bt
