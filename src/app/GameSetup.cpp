#include "app/GameSetup.h"
#include "app/LevelScenes.h"

#include <cstdlib>
#include <vector>

#include "arena/ArenaComponents.h"
#include "audio/AudioComponents.h"
#include "audio/SoundLibrary.h"
#include "core/CoreComponents.h"
#include "enemies/EnemyComponents.h"
#include "host/HostComponents.h"
#include "host/render/RenderComponents.h"
#include "host/ui/UiComponents.h"
#include "player/PlayerComponents.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"
#include "presentation/PresentationComponents.h"
#include "progress/ProgressComponents.h"

#ifndef BT_DEFAULT_DATA_DIR
#define BT_DEFAULT_DATA_DIR "data"
#endif

namespace bt {

namespace {
std::vector<SummaryContributor>& Contributors() {
    static std::vector<SummaryContributor> c;
    return c;
}
}  // namespace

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
}

std::string LoadGameData(Engine& engine) {
    RegisterAllComponents();
    static const bool summaryAdded = (AddSummaryContributor(WriteEnemySummary), true);
    (void)summaryAdded;
    const Path& assets = engine.Options().assetDir;
    std::string err = RegisterSoundResources(engine, assets / "audio" / "sounds.json");
    if (!err.empty()) return err;
    err = engine.Templates().LoadDirectory(assets / "templates");
    if (!err.empty()) return err;
    err = engine.Scenes().RegisterDirectory(assets / "scenes");
    if (!err.empty()) return err;
    return RegisterLevelScenes(engine);
}

void AddSummaryContributor(SummaryContributor c) { Contributors().push_back(std::move(c)); }

nlohmann::json MakeSummary(Engine& engine, uint64_t frames) {
    nlohmann::json j;
    j["scene"] = engine.GetScene().Name();
    j["seed"] = engine.Options().seed;
    j["frames"] = frames;
    j["gameSeconds"] = engine.Time().Time();
    j["physicsSteps"] = engine.PhysicsSteps();
    j["liveObjects"] = engine.GetScene().ObjectCount();
    for (auto& c : Contributors()) c(engine, j);
    if (engine.Options().profile && engine.ProfiledFrames() > 0) {
        nlohmann::json p;
        const double n = static_cast<double>(engine.ProfiledFrames());
        double total = 0.0;
        for (size_t i = 0; i < static_cast<size_t>(FramePhase::COUNT); ++i) {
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
