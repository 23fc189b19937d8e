/*
 * Connects the pickup classes to the component registry by name, and adds up for the run summary
 * the counters that the coin and radio objects of the current scene keep themselves.
 */
#include "pickups/PickupComponents.h"

#include <cstdint>
#include <vector>

#include "core/GameManager.h"
#include "host/Engine.h"
#include "host/Reflection.h"
#include "host/Scene.h"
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
    // The string is the name data files use for the class, so changing one breaks data that still
    // carries the old name.
    r.Register<PowerUpItem>("PowerUpItem");
    r.Register<CoinPowerup>("CoinPowerup");
    r.Register<HealthPowerUp>("HealthPowerUp");
    r.Register<AmmoPowerUp>("AmmoPowerUp");
    r.Register<Radio>("Radio");
    r.Register<PutOnFire>("PutOnFire");
    r.Register<FloatingLabel>("FloatingLabel");
}

// Outside a level it adds neither key, so a reader must not expect zeros there.
void WritePickupSummary(Engine& engine, nlohmann::json& summary) {
    // Only a level has these figures.
    if (!GameManager::Instance) return;
    const Scene& scene = engine.GetScene();
    // Pooled coins and collected radios lie inactive: count them too.
    int64_t coins = 0;
    std::vector<CoinPowerup*> coinPickups;
    scene.FindObjectsOfType<CoinPowerup>(coinPickups, true);
    for (const CoinPowerup* c : coinPickups) coins += c->CoinsCollected();
    int64_t radios = 0;
    std::vector<Radio*> radioPickups;
    scene.FindObjectsOfType<Radio>(radioPickups, true);
    // Enabling a radio again does not reset its counter, so one radio object collected three times
    // adds 3.
    for (const Radio* r : radioPickups) radios += r->TimesCollected();
    summary["coinsCollected"] = coins;
    summary["radios"] = radios;
}

}  // namespace bt
