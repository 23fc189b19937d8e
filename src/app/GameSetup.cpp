/*
 * Puts together a run of the game that needs no window: it registers the component classes, loads
 * the data folder into the engine, and wires input, UI and world systems to each other.
 * LoadGameData registers the classes before the templates and scenes are read and stops at the
 * first error. ComposeGameSystems builds GameSystems, whose constructor adds input and UI to the
 * engine, and then has the world's systems created inside it. MakeSummary writes the engine's own
 * figures and then runs the contributors, which sit in one list shared by the whole process.
 */
#include "app/GameSetup.h"

#include "app/LevelScenes.h"
#include "app/Services.h"

#include <cstdlib>
#include <vector>

#include "ads/AdsComponents.h"
#include "loadout/LoadoutComponents.h"
#include "menu/MenuComponents.h"
#include "menu/StartUIManager.h"
#include "shop/ShopComponents.h"
#include "arena/ArenaComponents.h"
#include "audio/AudioComponents.h"
#include "audio/mood/MusicMoodComponents.h"
#include "audio/SoundLibrary.h"
#include "camera/CameraComponents.h"
#include "core/CoreComponents.h"
#include "core/GameManager.h"
#include "enemies/EnemyComponents.h"
#include "host/HostComponents.h"
#include "host/Scene.h"
#include "host/input/Screen.h"
#include "host/render/Camera.h"
#include "host/render/RenderComponents.h"
#include "host/ui/UiComponents.h"
#include "player/PlayerComponents.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"
#include "pickups/PickupComponents.h"
#include "presentation/PresentationComponents.h"
#include "progress/GameControl.h"
#include "progress/ProgressComponents.h"
#include "ui/GameUiComponents.h"
#include "weapons/WeaponComponents.h"

#ifndef BT_DEFAULT_DATA_DIR
#define BT_DEFAULT_DATA_DIR "data"
#endif

namespace bt {

namespace {
// The list is a static inside the function, so it exists from the first call on, even if that call
// comes from another static object's initialiser.
std::vector<SummaryContributor>& Contributors() {
    static std::vector<SummaryContributor> c;
    return c;
}
}  // namespace

// A BT_DATA that is set but empty counts as unset, so the built-in folder is used.
Path DefaultAssetDir() {
    if (const char* env = std::getenv("BT_DATA"); env != nullptr && env[0] != '\0') return Path(env);
    return Path(BT_DEFAULT_DATA_DIR);
}

void RegisterAllComponents() {
    RegisterHostComponents();
    RegisterUiComponents();
    RegisterRenderComponents();
    RegisterPlayerComponents();
    RegisterAudioComponents();
    RegisterCoreComponents();
    RegisterProgressComponents();
    RegisterArenaComponents();
    RegisterPhysicsComponents();
    RegisterNavigationComponents();
    RegisterPresentationComponents();
    RegisterEnemyComponents();
    RegisterMusicMoodComponents();
    RegisterWeaponComponents();
    RegisterCameraComponents();
    RegisterPickupComponents();
    RegisterAdsComponents();
    RegisterGameUiComponents();
    RegisterMenuComponents();
    RegisterLoadoutComponents();
    RegisterShopComponents();
}

std::string LoadGameData(Engine& engine) {
    RegisterAllComponents();
    // The initialiser runs once per process, so loading a second engine does not add the
    // contributors again. The comma expression keeps the order of the calls, which is the order
    // MakeSummary runs them in.
    static const bool summaryAdded =
        (AddSummaryContributor(WriteEnemySummary), AddSummaryContributor(WritePlayerSummary),
         AddSummaryContributor(WriteWeaponSummary), AddSummaryContributor(WritePickupSummary),
         AddSummaryContributor(WriteProgressSummary), AddSummaryContributor(WriteLevelFlowSummary),
         AddSummaryContributor(WriteAdsSummary), true);
    (void)summaryAdded;
    const Path& assets = engine.Options().assetDir;
    // Each loader returns "" or an error line. An error ends the load at once and leaves what the
    // earlier loaders put into the engine in place.
    std::string err = RegisterSoundResources(engine, assets / "audio" / "sounds.json");
    if (!err.empty()) return err;
    err = engine.Templates().LoadDirectory(assets / "templates");
    if (!err.empty()) return err;
    err = engine.Scenes().RegisterDirectory(assets / "scenes");
    if (!err.empty()) return err;
    return RegisterLevelScenes(engine);
}

GameSystems::GameSystems(Engine& engine) : m_engine(engine) {
    // The callbacks set here capture this, so the object must stay at its address; the class
    // deletes copying for the same reason.
    inputSystem.SetPump([this] { synthetic.Pump(); });
    // A scripted press names a UI object; the UI turns that name into a screen position.
    synthetic.SetNameResolver([this](std::string_view name) { return ui.ScreenCenterOf(name); });
    // In a level Esc toggles the pause; in the menu it goes one panel back.
    ui.Mapper().SetPauseCallback([] {
        // GameManager::Instance tells a level from the menu: the menu is asked only when there is
        // no GameManager, and with neither present the key does nothing.
        if (GameManager::Instance) {
            GameManager::RequestPauseFromProgram(GameManager::PauseRequest::TOGGLE);
        } else if (StartUIManager* menu = StartUIManager::Instance.Get()) {
            menu->Back();
        }
    });
    // The mouse aims from where the player stands on screen; the player is
    // looked up again only when the one found last is gone.
    ui.Mapper().SetPlayerScreenPositionProvider(
        [this, player = Handle<SceneObject>()]() mutable -> std::optional<glm::vec2> {
            // The handle lives in the mutable lambda and so survives from call to call. A player
            // that is inactive in the hierarchy also counts as gone and is searched for again.
            // Without a camera or a player there is no position to aim from, and nullopt is
            // returned.
            Camera* cam = Camera::Main();
            if (!player || !player->ActiveInHierarchy()) player = m_engine.GetScene().FindWithTag("Player");
            if (cam == nullptr || player == nullptr) return std::nullopt;
            const glm::vec2 size(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
            // The point aimed from is one unit above the player's own position, not at its origin.
            auto p = cam->WorldToScreenPoint(player->GetTransform().Position() + glm::vec3(0, 1, 0), size);
            if (!p) return std::nullopt;
            // On a screen 720 high, a projected y of 200 becomes 520.
            return glm::vec2(p->x, size.y - p->y);  // the UI's origin is the bottom left
        });
    m_engine.AddSystem(&inputSystem, SystemSlot::INPUT);
    m_engine.AddSystem(&ui, SystemSlot::UI);
}

// The body runs before the members are destroyed, so the engine gives up its pointers while both
// systems still exist.
GameSystems::~GameSystems() {
    m_engine.RemoveSystem(&ui);
    m_engine.RemoveSystem(&inputSystem);
}

// The world is a member of GameSystems, so that object has to exist first. If the world fails to
// load, leaving the function destroys it, and its destructor takes input and UI out of the engine
// again.
std::unique_ptr<GameSystems> ComposeGameSystems(Engine& engine, std::string& error) {
    auto systems = std::make_unique<GameSystems>(engine);
    error = CreateWorldSystems(engine, systems->world);
    if (!error.empty()) return nullptr;
    return systems;
}

void WriteProgressSummary(Engine& /*engine*/, nlohmann::json& j) {
    // Failed saves of this run: the player's progress may not have reached the disk.
    j["saveErrors"] = GameControl::Instance ? GameControl::Instance->SaveErrors() : 0;
}

void WriteLevelFlowSummary(Engine& engine, nlohmann::json& j) {
    const GameManager* gm = GameManager::Instance.Get();
    if (gm == nullptr) return;  // only a level has these
    j["screen"] = gm->ShownEndScreen();
    j["continues"] = gm->Continues();
    // What reached the file: the writer thread has drained the queue first.
    engine.Analytics().Flush();
    j["analyticsEvents"] = engine.Analytics().Written();
}

void AddSummaryContributor(SummaryContributor c) { Contributors().push_back(std::move(c)); }

// Contributors run after the engine's own fields are set, so one that writes the same key replaces
// the value.
nlohmann::json MakeSummary(Engine& engine, uint64_t frames) {
    nlohmann::json j;
    j["scene"] = engine.GetScene().Name();
    j["seed"] = engine.Options().seed;
    j["frames"] = frames;
    j["gameSeconds"] = engine.Time().Time();
    j["physicsSteps"] = engine.PhysicsSteps();
    j["liveObjects"] = engine.GetScene().ObjectCount();
    for (auto& c : Contributors()) c(engine, j);
    // The check on the frame count also keeps the division below from dividing by zero.
    if (engine.Options().profile && engine.ProfiledFrames() > 0) {
        nlohmann::json p;
        const double n = static_cast<double>(engine.ProfiledFrames());
        double total = 0.0;
        for (size_t i = 0; i < static_cast<size_t>(FramePhase::COUNT); ++i) {
            // Seconds summed over the run become mean milliseconds per frame: 0.6 s over 300
            // frames gives 2 ms. The sum of these means is stored beside them as "frameMs".
            const double ms = engine.PhaseSeconds()[i] * 1000.0 / n;
            p[FramePhaseName(static_cast<FramePhase>(i))] = ms;
            total += ms;
        }
        p["frameMs"] = total;
        j["profile"] = {{"meanMsPerPhase", p}};
    }
    return j;
}

}  // namespace bt
