#pragma once
// A level built in this process the way the headless program builds it: a
// fresh save and config folder, the game's data, every system but the
// window's, the loadout put into the progress store and the scene loaded.
// Optionally the built-in player drives it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdTestSupport.h"
#include "app/GameSetup.h"
#include "app/Loadout.h"
#include "app/Services.h"
#include "autoplay/Autoplay.h"
#include "host/Engine.h"
#include "host/TestEngine.h"

namespace bt::test {

struct LevelRun {
    TempDir dir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameSystems> systems;
    // The HTTP client and the ad network, when the run was given services.
    std::unique_ptr<GameServices> services;
    std::unique_ptr<Autoplay> player;
    std::string error;

    LevelRun(uint64_t seed, bool autoplay, const std::string& scene = "Downtown 1",
             const std::optional<ServicesConfig>& withServices = std::nullopt) {
        StartAdsAsTheGameDoes();  // the ad flags start clear in every run
        EngineOptions o;
        o.headless = true;
        o.dataDir = dir.Path() / "data";
        o.configDir = dir.Path() / "config";
        o.assetDir = Path(BT_SOURCE_DIR) / "data";
        o.seed = seed;
        engine = std::make_unique<Engine>(o);
        error = LoadGameData(*engine);
        if (error.empty()) systems = ComposeGameSystems(*engine, error);
        if (error.empty() && withServices) services = std::make_unique<GameServices>(*engine, *withServices);
        if (error.empty()) error = PutLoadoutIntoProgress(*engine, Loadout{});
        if (error.empty()) error = engine->LoadScene(scene);
        if (error.empty() && autoplay) player = StartAutoplay(*engine, systems->synthetic, seed);
    }
    ~LevelRun() {
        player.reset();  // before the systems it drives
        services.reset();
        systems.reset();
    }
    void Play(uint64_t frames) {
        for (uint64_t i = 0; i < frames && !engine->QuitRequested(); ++i) engine->RunFrame();
    }
    // Runs frames until `done` holds (checked before each frame); false when
    // it still does not after `limit` frames.
    bool PlayUntil(const std::function<bool()>& done, uint64_t limit) {
        for (uint64_t i = 0; i < limit; ++i) {
            if (done()) return true;
            engine->RunFrame();
        }
        return done();
    }
};

}  // namespace bt::test
