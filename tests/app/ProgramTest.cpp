// The blocktide program's command line: runs, summaries, bad input.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "host/TestEngine.h"

namespace {

struct Result {
    int code;
    std::string out;
};

Result RunProgram(const std::string& args) {
    static bt::test::TempDir dir;
    const std::string cmd = std::string(BT_PROGRAM) + " --data-dir " + dir.Path().string() + "/d --config-dir " +
                            dir.Path().string() + "/c " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    Result r{-1, {}};
    if (p == nullptr) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The summary is the last line; log lines go before it.
nlohmann::json LastLine(const std::string& out) {
    const size_t end = out.find_last_not_of('\n');
    const size_t start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1));
}

TEST(ProgramTest, HeadlessRunPrintsTheSameSummaryTwice) {
    const Result a = RunProgram("--headless --frames 120 --seed 3 --summary");
    const Result b = RunProgram("--headless --frames 120 --seed 3 --summary");
    ASSERT_EQ(a.code, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
    const auto j = LastLine(a.out);
    EXPECT_EQ(j["scene"], "Start");
    EXPECT_EQ(j["seed"], 3);
    EXPECT_EQ(j["frames"], 120);
    EXPECT_NEAR(j["gameSeconds"].get<double>(), 2.0, 1e-4);
    EXPECT_FALSE(j.contains("profile"));
}

TEST(ProgramTest, ALevelWithThePlayerStandingStillIsLostTheSameWayTwice) {
    const std::string args = "--headless --scene \"Downtown 1\" --seed 1 --frames 2400 --summary";
    const Result a = RunProgram(args);
    const Result b = RunProgram(args);
    ASSERT_EQ(a.code, 0) << a.out;
    const auto ja = LastLine(a.out);
    EXPECT_EQ(ja, LastLine(b.out));
    EXPECT_EQ(ja["outcome"], "lost");
    EXPECT_EQ(ja["playerDead"], true);
    EXPECT_GE(ja["enemiesSpawned"].get<int>(), 1);
    EXPECT_EQ(ja["scene"], "Downtown 1");
}

TEST(ProgramTest, ProfileAddsPhaseTimings) {
    const Result r = RunProgram("--headless --frames 10 --summary --profile");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto j = LastLine(r.out);
    ASSERT_TRUE(j.contains("profile"));
    EXPECT_TRUE(j["profile"]["meanMsPerPhase"].contains("physics"));
}

TEST(ProgramTest, BadInputExitsWithTwo) {
    const struct {
        const char* args;
        int code;
        const char* says;
    } cases[] = {
        {"--bogus", 2, "Usage"},
        {"--frames", 2, "Usage"},
        {"--frames abc", 2, "Usage"},
        {"--headless --frames 5 --scene Nowhere", 2, "unknown scene 'Nowhere'"},
        {"--headless", 2, "needs --frames"},
    };
    for (const auto& c : cases) {
        const Result r = RunProgram(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    const Result unknown = RunProgram("--headless --frames 5 --scene Nowhere");
    EXPECT_NE(unknown.out.find("  Start"), std::string::npos) << "lists the known scenes";
}

TEST(ProgramTest, ListsScenesAndHelps) {
    const Result r = RunProgram("--list-scenes");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out.substr(0, 6), "Start\n");
    const Result h = RunProgram("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("--summary"), std::string::npos);
}

}  // namespace
