// The built-in player on the real first level, headless: it sees through the
// level's own camera, it plays (kills zombies and outlives a player who
// stands still), and the program's run is a pure function of its seed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameSetup.h"
#include "app/LevelRun.h"
#include "app/ProgramRun.h"
#include "app/Loadout.h"
#include "autoplay/Autoplay.h"
#include "autoplay/AutoplayView.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/input/Screen.h"
#include "host/render/Camera.h"

namespace bt {
namespace {

using test::LevelRun;

// The program's headless run of "Downtown 1" for one minute, each in a
// process of its own with fresh save and config folders; its summary line.
nlohmann::json RunProgram(uint64_t seed, bool autoplay, std::string& text) {
    std::vector<std::string> args = {"--headless", "--scene", "Downtown 1", "--frames", "3600", "--summary",
                                     "--seed", std::to_string(seed)};
    if (autoplay) args.push_back("--autoplay");
    const test::ProgramOutcome r = test::RunProgram(args);
    text.clear();
    if (r.code != 0) return nlohmann::json();
    // The summary is the last line.
    const size_t end = r.out.find_last_not_of('\n');
    const size_t start = end == std::string::npos ? std::string::npos : r.out.rfind('\n', end);
    text = end == std::string::npos ? std::string()
                                    : r.out.substr(start == std::string::npos ? 0 : start + 1,
                                                   end - (start == std::string::npos ? 0 : start + 1) + 1);
    return nlohmann::json::parse(text, nullptr, false);
}

TEST(AutoplayLevelTest, PlaysTheLevelAndOneSeedPlaysAlike) {
    std::string idleText, firstText, secondText;
    const nlohmann::json idle = RunProgram(4, false, idleText);
    const nlohmann::json first = RunProgram(4, true, firstText);
    const nlohmann::json second = RunProgram(4, true, secondText);
    ASSERT_TRUE(idle.is_object()) << idleText;
    ASSERT_TRUE(first.is_object()) << firstText;
    // It fights: zombies die, and it lasts at least as long as someone who
    // never touches the controls.
    EXPECT_GE(first["kills"].get<int>(), 5) << firstText;
    EXPECT_GT(first["kills"].get<int>(), idle["kills"].get<int>()) << firstText;
    EXPECT_FALSE(first["playerDead"].get<bool>()) << firstText;
    EXPECT_TRUE(idle["playerDead"].get<bool>()) << idleText;
    // Byte for byte the same summary.
    EXPECT_EQ(secondText, firstText);
}

TEST(AutoplayLevelTest, SeesWhatTheLevelsCameraShows) {
    LevelRun run(1, false);
    ASSERT_EQ(run.error, "");
    run.Play(30);
    const Camera* cam = Camera::Main();
    ASSERT_NE(cam, nullptr);
    SceneObject* player = run.engine->GetScene().FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    const glm::vec2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
    const glm::vec3 at = player->GetTransform().Position() + glm::vec3(0.0f, 0.5f, 0.0f);
    struct Case {
        glm::vec3 offset;
        bool seen;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, true},    // the player
        {{3.0f, 0.0f, 2.0f}, true},    // a zombie close by
        {{80.0f, 0.0f, 0.0f}, false},  // far off to the side
        {{0.0f, 0.0f, -80.0f}, false},
        {cam->Owner()->GetTransform().Position() - at - cam->Owner()->GetTransform().Forward() * 5.0f, false},  // behind the camera
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnScreen(*cam, at + c.offset, screen), c.seen) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
}

// Two games of one seed played one after another in one process play the
// same: nothing of a game (statics, pools, slots, streams) outlives its
// engine and steers the next one. Standing still and with the built-in player.
TEST(AutoplayLevelTest, TwoGamesOfOneSeedInOneProcessPlayTheSame) {
    auto play = [](bool autoplay, uint64_t frames) {
        LevelRun run(4, autoplay);
        EXPECT_EQ(run.error, "");
        if (!run.error.empty()) return nlohmann::json();
        run.Play(frames);
        return MakeSummary(*run.engine, frames);
    };
    const nlohmann::json still = play(false, 1200);
    EXPECT_EQ(play(false, 1200).dump(), still.dump());
    const nlohmann::json played = play(true, 2400);
    EXPECT_EQ(play(true, 2400).dump(), played.dump());
    // The built-in player makes a difference, so the second pair says something.
    EXPECT_EQ(still.value("kills", -1), 0);
    EXPECT_GT(played.value("kills", -1), 0);
}

}  // namespace
}  // namespace bt
