// The analytics service: one JSON line per event, written off the frame.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/AnalyticsService.h"
#include "host/Log.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

using ordered = nlohmann::ordered_json;

std::vector<std::string> ReadLines(const std::filesystem::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Works on ordered_json because it keeps keys in the order they were read. The plain json type
// sorts them, which would hide a wrong order in the file.
std::vector<std::string> Keys(const ordered& o) {
    std::vector<std::string> keys;
    for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
    return keys;
}

int CountContaining(const LogCapture& log, std::string_view part) {
    int n = 0;
    for (const std::string& l : log.Lines()) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
}

TEST(AnalyticsServiceTest, EachEventIsOneLineWithKeysInTheGivenOrder) {
    test::TempDir dir;
    // The data folder does not exist yet, so the service has to create it before its first write.
    AnalyticsService s({.folder = dir.Path() / "data"});
    EXPECT_TRUE(s.Custom("GameOver", {{"levelNumber", 3}, {"timeMoves", -7}, {"waveNumber", 2147483647}}));
    EXPECT_TRUE(
        s.Custom("Mixed", {{"zeta", std::string_view("z")}, {"alpha", 1}, {"mid", std::string_view("")}}));
    EXPECT_TRUE(s.Custom("BoughtCoins"));
    // Custom only queues an event. The counters and the file can be checked once Flush has
    // returned.
    s.Flush();
    EXPECT_EQ(s.Written(), 3u);
    EXPECT_EQ(s.Dropped(), 0u);

    const auto lines = ReadLines(dir.Path() / "data" / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    std::vector<ordered> events;
    for (const std::string& l : lines) {
        events.push_back(ordered::parse(l));
        EXPECT_EQ(Keys(events.back()), (std::vector<std::string>{"time", "name", "parameters"})) << l;
        EXPECT_TRUE(std::regex_match(events.back()["time"].get<std::string>(), iso)) << l;
    }
    EXPECT_EQ(events[0]["name"], "GameOver");
    EXPECT_EQ(Keys(events[0]["parameters"]),
              (std::vector<std::string>{"levelNumber", "timeMoves", "waveNumber"}));
    EXPECT_EQ(events[0]["parameters"]["timeMoves"], -7);
    EXPECT_EQ(events[0]["parameters"]["waveNumber"], 2147483647);
    EXPECT_EQ(Keys(events[1]["parameters"]), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(events[1]["parameters"]["zeta"], "z");
    EXPECT_EQ(events[1]["parameters"]["alpha"], 1);
    EXPECT_EQ(events[1]["parameters"]["mid"], "");
    // Compares the raw text, which also fixes the compact spacing and the empty object for an
    // event without parameters. It starts at "name" because the time differs on every run.
    EXPECT_EQ(lines[2].substr(lines[2].find("\"name\"")), R"("name":"BoughtCoins","parameters":{}})");
}

TEST(AnalyticsServiceTest, HostileStringsStayInsideTheirValue) {
    struct Case {
        std::string in;
        std::string expected;  // the value read back
    };
    // Most strings must come back unchanged. Invalid UTF-8 is replaced by U+FFFD: one each for the
    // stray bytes ff and fe, and one for the cut-off sequence e9 9c. The string with a zero byte
    // is built with an explicit length of 10, since it would otherwise end at that byte.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"say \"hi\"", "say \"hi\""},
        {"back\\slash\\", "back\\slash\\"},
        {"line\nbreak\r\ttab", "line\nbreak\r\ttab"},
        {std::string("nul\0bell\x07\x1f", 10), std::string("nul\0bell\x07\x1f", 10)},
        {"\"},\"name\":\"Forged\",\"x\":{\"", "\"},\"name\":\"Forged\",\"x\":{\""},
        {"霰弹枪", "霰弹枪"},
        {"bad\xff\xfe utf8 \xe9\x9c", "bad\xEF\xBF\xBD\xEF\xBF\xBD utf8 \xEF\xBF\xBD"},
        {std::string(1000, 'x'), std::string(1000, 'x')},  // longer than a slot's buffer
    };
    test::TempDir dir;
    AnalyticsService s({.folder = dir.Path()});
    for (const Case& c : cases) {
        // The same string serves as event name, parameter key and parameter value, so all three
        // places are tested for escaping.
        s.Custom(c.in, {{c.in, std::string_view(c.in)}});
    }
    s.Flush();
    const auto lines = ReadLines(dir.Path() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const ordered e = ordered::parse(lines[i]);  // throws on a broken line
        ASSERT_EQ(Keys(e), (std::vector<std::string>{"time", "name", "parameters"}));
        EXPECT_EQ(e["name"].get<std::string>(), cases[i].expected);
        // A string that broke out of its quotes would show up as an extra key here or in the list
        // above.
        ASSERT_EQ(e["parameters"].size(), 1u);
        EXPECT_EQ(e["parameters"].begin().key(), cases[i].expected);
        EXPECT_EQ(e["parameters"].begin().value().get<std::string>(), cases[i].expected);
    }
}

TEST(AnalyticsServiceTest, AFullQueueDropsAndCountsTheRest) {
    test::TempDir dir;
    // Holding the writer keeps it from emptying the queue in the meantime, so the result does not
    // depend on thread timing: 4 slots take 4 of the 7 events and 3 are dropped.
    AnalyticsService s({.folder = dir.Path(), .capacity = 4, .writerHeld = true});
    int accepted = 0;
    for (int i = 0; i < 7; ++i) accepted += s.Custom("E", {{"i", i}}) ? 1 : 0;
    EXPECT_EQ(accepted, 4);
    EXPECT_EQ(s.Dropped(), 3u);
    EXPECT_EQ(s.Written(), 0u);  // held: nothing reached the disk yet
    s.Flush();
    EXPECT_EQ(s.Written(), 4u);
    // Room again once written; the ring wraps and keeps the order.
    for (int i = 10; i < 14; ++i) EXPECT_TRUE(s.Custom("E", {{"i", i}}));
    s.Flush();
    const auto lines = ReadLines(dir.Path() / "analytics.jsonl");
    std::vector<int> order;
    for (const std::string& l : lines) order.push_back(ordered::parse(l)["parameters"]["i"].get<int>());
    // Events 4 to 6 are missing: a full queue turns away the newcomers and keeps what it already
    // holds.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 10, 11, 12, 13}));
    EXPECT_EQ(s.Dropped(), 3u);
}

TEST(AnalyticsServiceTest, AWriteErrorIsLoggedOnceNotPerEvent) {
    test::TempDir dir;
    // The data folder would have to be made inside a plain file.
    std::ofstream(dir.Path() / "blocker") << "x";
    LogCapture log;
    {
        AnalyticsService s({.folder = dir.Path() / "blocker" / "data"});
        // True means only that the event was queued. The write fails later, on the writer's side,
        // and the caller does not learn of it.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.Custom("E", {{"i", i}}));
        s.Flush();
        EXPECT_EQ(CountContaining(log, "analytics: cannot write"), 1);
        for (int i = 0; i < 5; ++i) s.Custom("E", {{"i", i}});
        s.Flush();
        EXPECT_EQ(s.Written(), 0u);
        // All 3 + 5 events count as failed, although the log has a single line for them.
        EXPECT_EQ(s.Failed(), 8u);
    }
    // Checked again after the destructor, which must not log the error a second time.
    EXPECT_EQ(CountContaining(log, "analytics: cannot write"), 1);
}

TEST(AnalyticsServiceTest, WithoutAFolderEveryEventIsDropped) {
    // Default options name no folder, so Custom refuses each event and counts it as dropped.
    AnalyticsService s({});
    EXPECT_FALSE(s.Custom("E"));
    EXPECT_FALSE(s.Custom("E", {{"k", 1}}));
    s.Flush();  // returns: there is nothing to wait for
    EXPECT_EQ(s.Dropped(), 2u);
    EXPECT_EQ(s.Written(), 0u);
}

TEST(AnalyticsServiceTest, ShutdownWritesEverythingAcceptedAndTheNextRunAppends) {
    test::TempDir dir;
    {
        // The capacity matches the 300 events and the writer is held, so all of them are still
        // waiting when the destructor runs.
        AnalyticsService s({.folder = dir.Path(), .capacity = 300, .writerHeld = true});
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(s.Custom("E", {{"i", i}}));
    }  // no Flush: the destructor drains the held queue
    {
        AnalyticsService s({.folder = dir.Path()});
        s.Custom("Second run");
    }
    const auto lines = ReadLines(dir.Path() / "analytics.jsonl");
    // 300 events from the first run plus one from the second. A file opened for overwriting would
    // hold only the last.
    ASSERT_EQ(lines.size(), 301u);
    EXPECT_EQ(ordered::parse(lines[299])["parameters"]["i"], 299);
    EXPECT_EQ(ordered::parse(lines[300])["name"], "Second run");
}

TEST(AnalyticsServiceTest, TheEngineOwnsTheCurrentServiceAndDrainsItWhenItGoes) {
    EXPECT_EQ(AnalyticsService::Current(), nullptr);
    std::filesystem::path file;
    {
        test::TestEngine e;
        ASSERT_EQ(AnalyticsService::Current(), &e->Analytics());
        // Copies the path, because the service it comes from is gone by the time the file is read.
        file = e->Analytics().FilePath();
        EXPECT_EQ(file, e->PersistentDataPath() / "analytics.jsonl");
        for (int i = 0; i < 50; ++i) AnalyticsService::Current()->Custom("E", {{"i", i}});
        e.Frames(2);
        // Destroys only the engine and leaves the fixture with its folder in place. This must
        // write out the 50 queued events and clear the current service, so that no caller finds a
        // dangling pointer.
        e.engine.reset();
        EXPECT_EQ(AnalyticsService::Current(), nullptr);
        // The temporary folder goes with the fixture; read it before.
        EXPECT_EQ(ReadLines(file).size(), 50u);
    }
    // A second engine after the first gets a service of its own.
    test::TestEngine e2;
    EXPECT_EQ(AnalyticsService::Current(), &e2->Analytics());
}

}  // namespace
}  // namespace bt
