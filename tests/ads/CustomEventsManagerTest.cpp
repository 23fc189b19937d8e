// The analytics events: exact names, parameter keys and their order.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/events/CustomEventsManager.h"
#include "host/AnalyticsService.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

using ordered = nlohmann::ordered_json;

// Sends events through the static functions of CustomEventsManager, flushes the engine's analytics
// service and reads its file back, one JSON object per line. Events reach the file only while an
// engine is alive, so each test creates one before the sends it expects to find. The ordered JSON
// type keeps keys as written, which lets plain text comparison check their order.
std::vector<ordered> ReadEvents(const std::filesystem::path& p) {
    std::vector<ordered> events;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) events.push_back(ordered::parse(line));
    return events;
}

TEST(CustomEventsManagerTest, EveryEventHasItsNameAndItsParametersInOrder) {
    struct Case {
        // Stored as a call to make later, since the table is built before the engine that receives
        // the events.
        std::function<void()> send;
        // Must match dump() character for character: no spaces, inner quotes escaped, Chinese text
        // left as UTF-8.
        std::string parameters;  // the "parameters" object as written
        std::string name;
    };
    const std::vector<Case> cases = {
        {[] { CustomEventsManager::LevelStartedEvent(7); }, R"({"levelNumber":7})", "LevelStarted"},
        {[] { CustomEventsManager::LevelCompleteEvent(3, 1250, 9); },
         R"({"levelNumber":3,"timeMoves":1250,"waveNumber":9})", "LevelCompleted"},
        {[] { CustomEventsManager::LevelOverEvent(4, -20, 2); },
         R"({"levelNumber":4,"timeMoves":-20,"waveNumber":2})", "GameOver"},
        {[] { CustomEventsManager::BoughtShopItemEvent("霰弹枪 \"M4\""); },
         R"({"shopItemName":"霰弹枪 \"M4\""})", "BoughtShopItem"},
        {[] { CustomEventsManager::CanDoublePoints(); }, "{}", "Can double points"},
        {[] { CustomEventsManager::DoubledPoints(); }, "{}", "Has doubled points"},
        {[] { CustomEventsManager::BoughtCoins(); }, "{}", "BoughtCoins"},
        {[] { CustomEventsManager::BoughtContinueGame(); }, "{}", "BoughtContinueGame"},
    };
    test::TestEngine e;
    for (const Case& c : cases) c.send();
    // Reading without a flush could miss events that are not yet in the file.
    e->Analytics().Flush();
    const auto events = ReadEvents(e->Analytics().FilePath());
    // Stops here on a mismatch, so the indexing below cannot run past the end.
    ASSERT_EQ(events.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(events[i]["name"].get<std::string>(), cases[i].name);
        // dump() of an ordered object keeps the written order, so this
        // compares keys, their order and their value types at once.
        EXPECT_EQ(events[i]["parameters"].dump(), cases[i].parameters);
    }
}

TEST(CustomEventsManagerTest, AnEventSentWithoutARunningServiceIsLost) {
    // A service left over from another test would receive the early events and spoil the count.
    ASSERT_EQ(AnalyticsService::Current(), nullptr);
    CustomEventsManager::LevelStartedEvent(1);  // nothing to reach, nothing breaks
    CustomEventsManager::BoughtCoins();
    test::TestEngine e;
    CustomEventsManager::BoughtCoins();
    e->Analytics().Flush();
    // Three events were sent but one is counted: early ones are dropped, not held until a service
    // starts.
    EXPECT_EQ(e->Analytics().Written(), 1u);
    EXPECT_EQ(ReadEvents(e->Analytics().FilePath()).size(), 1u);
}

}  // namespace
}  // namespace bt
