#pragma once
#include <nlohmann/json.hpp>

namespace bt {

class Engine;

// Registers the pickup components (the coin, health and ammunition pickups,
// the radio, the flames' fire starter and the floating score label) so data
// files can name them.
void RegisterPickupComponents();

// Adds the pickup side of the run summary: "coinsCollected" (the whole coins
// the player picked up in this level) and "radios" (radios collected). The
// counts are kept by the level's own coin and radio objects, so they start at
// 0 with every level. Pass it to AddSummaryContributor at start-up.
void WritePickupSummary(Engine& engine, nlohmann::json& summary);

}  // namespace bt
