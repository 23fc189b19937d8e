#pragma once
#include <nlohmann/json.hpp>

namespace bt {

class Engine;

// Registers the enemy components so data files can name them.
void RegisterEnemyComponents();

// Adds the enemy side of the run summary: "outcome", "levelWon", "wave",
// "enemiesSpawned", "enemiesAlive", "kills", "score". Pass it to AddSummaryContributor at start-up.
void WriteEnemySummary(Engine& engine, nlohmann::json& summary);

}  // namespace bt
