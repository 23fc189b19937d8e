#pragma once
// Builds an engine with everything the game needs: the component classes,
// the templates, the scenes and the sound resources from the data folder.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "host/Engine.h"
#include "host/input/Input.h"
#include "host/input/InputSystem.h"
#include "host/input/SyntheticInput.h"
#include "host/ui/UiSystem.h"
#include "host/world/WorldSetup.h"

namespace bt {

// Every system of a run that is not the window, the renderer or the sound
// device: the world (physics, animation, navigation, particles, tweens), the
// input state with its input system, the synthetic input source (the input
// system's pump, so a headless run can be driven with a seed), and the UI,
// laying out on the screen's size (1280x720 until a window says otherwise)
// with the fixed-advance text measurer until a renderer provides its font.
// Esc or a controller's Start asks the level to toggle its pause. Leaves the
// engine when destroyed.
class GameSystems {
public:
    explicit GameSystems(Engine& engine);
    ~GameSystems();
    GameSystems(const GameSystems&) = delete;
    GameSystems& operator=(const GameSystems&) = delete;

    Engine& GetEngine() { return m_engine; }

    WorldSystems world;
    Input input;
    InputSystem inputSystem{input};
    SyntheticInput synthetic{input};
    UiSystem ui{input};

private:
    Engine& m_engine;
};

// Creates the game's systems and adds them to the engine at their slots;
// null and one error line when the world's data does not load. The windowed
// runner (GameWindow) adds only the window, renderer and sound pieces.
std::unique_ptr<GameSystems> ComposeGameSystems(Engine& engine, std::string& error);

// The game's data folder: $BT_DATA, else the source tree's data/.
Path DefaultAssetDir();

// Registers every component class of the game (idempotent).
void RegisterAllComponents();

// Loads templates, scenes and sounds into the engine; "" or one error line.
std::string LoadGameData(Engine& engine);

// Fields that parts of the game add to the run summary.
using SummaryContributor = std::function<void(Engine&, nlohmann::json&)>;
void AddSummaryContributor(SummaryContributor c);
// "saveErrors": the saves of the progress store that failed in this run.
void WriteProgressSummary(Engine& engine, nlohmann::json& j);
// "screen" (the end screen showing: "win", "lose" or "none"), "continues"
// (plays continued from an end screen) and "analyticsEvents" (events
// written to the analytics file), for a level.
void WriteLevelFlowSummary(Engine& engine, nlohmann::json& j);
nlohmann::json MakeSummary(Engine& engine, uint64_t frames);

}  // namespace bt
