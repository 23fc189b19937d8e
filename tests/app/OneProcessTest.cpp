// Two games of one seed played one after another in one process play the
// same: nothing of a game (statics, pools, slots, streams) outlives its
// engine and steers the next one. Played with the player standing still and
// with the built-in player.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameSetup.h"
#include "app/Loadout.h"
#include "autoplay/Autoplay.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

std::string PlayDowntownOne(bool autoplay, int frames) {
    test::TempDir dir;
    EngineOptions eo;
    eo.headless = true;
    eo.seed = 4;
    eo.assetDir = DefaultAssetDir();
    eo.dataDir = dir.Path() / "d";
    eo.configDir = dir.Path() / "c";
    Engine engine(eo);
    EXPECT_EQ(LoadGameData(engine), "");
    std::string err;
    const std::unique_ptr<GameSystems> systems = ComposeGameSystems(engine, err);
    EXPECT_NE(systems, nullptr) << err;
    if (!systems) return {};
    EXPECT_EQ(PutLoadoutIntoProgress(engine, Loadout{}), "");
    EXPECT_EQ(engine.LoadScene("Downtown 1"), "");
    std::unique_ptr<Autoplay> player;
    if (autoplay) player = StartAutoplay(engine, systems->synthetic, eo.seed);
    for (int i = 0; i < frames; ++i) engine.RunFrame();
    const std::string summary = MakeSummary(engine, static_cast<uint64_t>(frames)).dump();
    player.reset();  // before the systems it drives
    return summary;
}

TEST(OneProcess, TwoGamesOfOneSeedPlayTheSame) {
    const std::string still = PlayDowntownOne(false, 1200);
    EXPECT_EQ(PlayDowntownOne(false, 1200), still);
    const std::string played = PlayDowntownOne(true, 2400);
    EXPECT_EQ(PlayDowntownOne(true, 2400), played);
    // The built-in player makes a difference, so the second pair says something.
    const auto kills = [](const std::string& s) {
        const nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
        return j.is_object() && j.contains("kills") ? j["kills"].get<int>() : -1;
    };
    EXPECT_EQ(kills(still), 0);
    EXPECT_GT(kills(played), 0);
}

}  // namespace
}  // namespace bt
