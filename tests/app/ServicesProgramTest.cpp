// The program with its outside services: the report server command, a level
// that takes the forced rewarded video, and bad service settings.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgramRun.h"

namespace bt::test {
namespace {

// `blocktide report-server` in the background, on a free port it reports.
class ReportServerProcess {
public:
    // Returns only when the server has printed its address, or after about five seconds without
    // it; Port then stays 0, and tests have to check that before they use it.
    explicit ReportServerProcess(std::vector<std::string> args) {
        args.insert(args.begin(), {BT_PROGRAM, "report-server", "--port", "0"});
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must not change from here until the
        // spawn. The closing null that follows marks the end of the list for posix_spawn.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_out = (m_dir.Path() / "out").string();
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Output goes to files and not to pipes, so the server cannot block on a full pipe while
        // no one reads, and its log can still be read after it has ended.
        posix_spawn_file_actions_addopen(&fa, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, (m_dir.Path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // posix_spawn returns an error number and not -1, so any value but 0 is a failure. The pid
        // is then set to -1, which skips the loop below and keeps Stop from sending a signal.
        if (posix_spawn(&m_pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        // The first line names the address: "report server listening on http://127.0.0.1:P".
        const std::string marker = "listening on http://127.0.0.1:";
        // 200 rounds of 25 ms make up the five seconds.
        for (int i = 0; i < 200 && m_pid > 0; ++i) {
            const std::string out = ReadWholeFile(m_out);
            const size_t at = out.find(marker);
            // The line may be only partly written when it is read: without waiting for the
            // newline, port 54321 could be taken as 54.
            if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
                // stoi stops at the first character that is not a digit, here the newline.
                m_port = std::stoi(out.substr(at + marker.size()));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    // Also ends the server when a failed ASSERT leaves the test early.
    ~ReportServerProcess() { Stop(); }
    int Port() const { return m_port; }
    // SIGTERM; the exit code.
    int Stop() {
        // Makes a second call harmless: the destructor calls this again after a test has done so
        // and gets the stored code. The check is also needed because kill with -1 signals every
        // process the user may signal.
        if (m_pid <= 0) return m_code;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Cleared once the process has been reaped, since the system may give the same number to
        // another process.
        m_pid = -1;
        // A process killed by a signal gives -1. A result of 0 therefore means that the server
        // caught SIGTERM and ended by itself.
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_code;
    }
    std::string Output() const { return ReadWholeFile(m_out); }

private:
    // The destructor stops the server before the members go, so the folder outlives the process
    // that writes into it.
    TempDir m_dir;
    std::string m_out;
    pid_t m_pid = -1;
    int m_port = 0;
    int m_code = -1;
};

nlohmann::json Summary(const ProgramOutcome& r) {
    // For empty output end is npos, so the length below wraps round to 0 and the parser gets an
    // empty string. The result is a discarded value, for which is_object is false.
    const size_t end = r.out.find_last_not_of('\n');
    const size_t start = r.out.rfind('\n', end);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return nlohmann::json::parse(r.out.substr(from, end - from + 1), nullptr, false);
}

// The coins of a run's save file, through the program's own reader.
int64_t SavedCoins(const ProgramOutcome& run) {
    const ProgramOutcome dump = RunProgram({"save", "dump", (run.folder / "d" / "playerInfo.dat").string()});
    // No real balance is expected to be negative, so -1 marks a save that could not be read or has
    // no Coins.
    if (dump.code != 0) return -1;
    const nlohmann::json j = nlohmann::json::parse(dump.out, nullptr, false);
    return j.is_object() && j.contains("Coins") ? j["Coins"].get<int64_t>() : -1;
}

std::vector<std::string> EventNames(const ProgramOutcome& run) {
    std::vector<std::string> names;
    std::ifstream in(run.folder / "d" / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        // Lines that are not JSON objects are passed over, and an event without a name is kept as
        // an empty string. If the file is missing, the list is simply empty.
        if (j.is_object()) names.push_back(j.value("name", ""));
    }
    return names;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// 3600 frames are 60 seconds of play, enough for the 15 second countdown to run out and the level
// to end. The shared seed lets runs be compared coin by coin.
const std::vector<std::string> LEVEL = {"--headless", "--scene",  "Downtown 1", "--seed",
                                        "1",          "--frames", "3600",       "--summary"};

// The first list is taken by value, so LEVEL itself stays unchanged for the next run.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The player dies after the first countdown has run out (15 s, then the
// server's 1 s): the end of play asks the switch, which forces the video; it
// plays to its reward of 2000 coins, which are saved. The same run without
// the server sends nothing and gets nothing.
TEST(ServicesProgramTest, AForcedVideoAtTheEndOfPlayPays2000CoinsIntoTheSave) {
    ReportServerProcess server({"--timer", "1", "--switch", "1"});
    ASSERT_GT(server.Port(), 0) << server.Output();
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());

    // Both runs use the same arguments except for the server, so any difference in coins comes
    // from its answers.
    const ProgramOutcome with = RunProgram(With(LEVEL, {"--report-server", address}));
    const ProgramOutcome without = RunProgram(LEVEL);
    ASSERT_EQ(with.code, 0) << with.err;
    ASSERT_EQ(without.code, 0) << without.err;
    const nlohmann::json a = Summary(with), b = Summary(without);
    ASSERT_TRUE(a.is_object()) << with.out;
    EXPECT_EQ(a["outcome"], "lost");
    EXPECT_EQ(a["adsShown"]["rewarded"], 1);
    EXPECT_EQ(a["rewardsGranted"], 1);
    // The banner question at level start, the timer, and the end of play's
    // two questions.
    EXPECT_GE(a["reportRequests"].get<int>(), 4);
    EXPECT_EQ(b["reportRequests"], 0);
    EXPECT_EQ(b["adsShown"]["rewarded"], 0);
    EXPECT_EQ(b["rewardsGranted"], 0);

    const int64_t coinsWith = SavedCoins(with), coinsWithout = SavedCoins(without);
    // Rules out -1 from a save that could not be read, which would make the sum below meaningless.
    ASSERT_GE(coinsWithout, 0);
    EXPECT_EQ(coinsWith, coinsWithout + 2000);

    const std::vector<std::string> events = EventNames(with);
    EXPECT_TRUE(Has(events, "LevelStarted"));
    EXPECT_TRUE(Has(events, "GameOver") || Has(events, "LevelCompleted"));
    EXPECT_TRUE(Has(events, "BoughtCoins"));
    EXPECT_FALSE(Has(EventNames(without), "BoughtCoins"));

    // Stopped before the log is read, so that the server has finished writing. The exit code must
    // show a normal end, not a death by signal.
    EXPECT_EQ(server.Stop(), 0);
    const std::string log = server.Output();
    EXPECT_NE(log.find("/yunying/qufumanage/qovrittime.php"), std::string::npos) << log;
    EXPECT_NE(log.find("/yunying/qufumanage/qovrit.php [banner]"), std::string::npos) << log;
}

// --ads skip: the forced video is shown and skipped, so no coins come.
TEST(ServicesProgramTest, ASkippedForcedVideoPaysNothing) {
    ReportServerProcess server({"--timer", "1", "--switch", "1"});
    ASSERT_GT(server.Port(), 0) << server.Output();
    const ProgramOutcome run = RunProgram(
        With(LEVEL, {"--report-server", "127.0.0.1:" + std::to_string(server.Port()), "--ads", "skip"}));
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json j = Summary(run);
    // A skipped video still counts as shown; it is the reward that is missing.
    EXPECT_EQ(j["adsShown"]["rewarded"], 1);
    EXPECT_EQ(j["rewardsGranted"], 0);
    // The comparison is with a fresh run of the same level and seed without a server, so the coins
    // earned in play cancel out.
    EXPECT_EQ(SavedCoins(run), SavedCoins(RunProgram(LEVEL)));
}

TEST(ServicesProgramTest, ServicesJsonIsWrittenOnFirstStartAndBadValuesStopTheProgram) {
    const ProgramOutcome first = RunProgram({"--headless", "--frames", "2"});
    ASSERT_EQ(first.code, 0) << first.err;
    // The settings file lies in the run's c folder, apart from the saves in d. Two frames are
    // enough for it to be written with its defaults.
    const std::string written = ReadWholeFile(first.folder / "c" / "services.json");
    EXPECT_NE(written.find("\"PackageType\": 1"), std::string::npos) << written;

    // The second address does end in a port, but what stands before the colon has a path and a
    // query in it, so looking for a colon alone would not be enough. The value 5 and the zero
    // seconds are well formed and fail only on their ranges.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--report-server", "localhost"}, "--report-server: expected HOST:PORT"},
        {{"--report-server", "evil.example/x?y=:80"}, "--report-server: expected HOST:PORT"},
        {{"--service", "PackageType=5"}, "PackageType: expected a whole number from 0 to 2, got 5"},
        {{"--service", "adNetwork.videoSeconds=0"},
         "adNetwork.videoSeconds: expected a number from 1 to 120"},
        {{"--service", "volume=3"}, "unknown key 'volume'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramOutcome r = RunProgram(With({"--headless", "--frames", "2"}, c.args));
        EXPECT_EQ(r.code, 1);
        // Only this part of the message is fixed; what stands around it may change.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace bt::test
