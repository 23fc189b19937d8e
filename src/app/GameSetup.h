#pragma once
// Builds an engine with everything the game needs: the component classes,
// the templates, the scenes and the sound resources from the data folder.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "host/Engine.h"

namespace bt {

// The game's data folder: $BT_DATA, else the source tree's data/.
Path DefaultAssetDir();

// Registers every component class of the game (idempotent).
void RegisterAllComponents();

// Loads templates, scenes and sounds into the engine; "" or one error line.
std::string LoadGameData(Engine& engine);

// Fields that parts of the game add to the run summary.
using SummaryContributor = std::function<void(Engine&, nlohmann::json&)>;
void AddSummaryContributor(SummaryContributor c);
nlohmann::json MakeSummary(Engine& engine, uint64_t frames);

}  // namespace bt
