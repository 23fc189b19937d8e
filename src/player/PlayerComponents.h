#pragma once
#include <nlohmann/json.hpp>

namespace bt {
class Engine;
// Registers the player's components (the touch sticks, movement, health,
// aim and pose) so data files can name them.
void RegisterPlayerComponents();

// Adds the player's side of a level's run summary: "playerHealth",
// "playerDead". Pass it to AddSummaryContributor at start-up.
void WritePlayerSummary(Engine& engine, nlohmann::json& summary);
}  // namespace bt
