/*
 * Measures how levels play out by running this program many times as child processes and folding
 * their JSON summaries into one row per level. RunBalance settles the levels and a loadout for
 * each, queues one job per level and seed, keeps a limited number of children going, and files
 * each result by level and seed index so that the order of finishing does not matter.
 * SummarizeLevel then makes the rows, which are printed as a table or as JSON. LevelWinClock works
 * inside a game run and adds the time of the win to that run's summary.
 */
#include "app/Balance.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "app/TempFolder.h"
#include "core/GameManager.h"
#include "host/JsonFile.h"
#include "host/Template.h"

// Handed to posix_spawn, so the children inherit this process's environment.
extern char** environ;

namespace bt {

// The engine is given this object's address, so the engine must outlive the clock; the destructor
// takes the registration back.
LevelWinClock::LevelWinClock(Engine& engine) : m_engine(engine) {
    m_engine.AddSystem(this, SystemSlot::OTHER);
}

LevelWinClock::~LevelWinClock() {
    m_engine.RemoveSystem(this);
}

// Each scene load starts a new measurement, so a win in an earlier scene does not carry over.
void LevelWinClock::AfterSceneLoad() {
    m_levelStart = m_engine.Time().Time();
    m_sawUnwon = false;
    m_wonAt.reset();
}

void LevelWinClock::LateSystems(float /*deltaTime*/, float /*unscaledDeltaTime*/) {
    const GameManager* gm = GameManager::Instance.Get();
    // Once a win is noted it stays until the next scene load, so the first one counts.
    if (gm == nullptr || m_wonAt) return;
    // The win counts only after the level was seen unwon. If m_HasWon is already true at the first
    // look, m_sawUnwon stays false and no time is noted. A level loaded at 12.0 and first seen won
    // at 95.5 gives 83.5 seconds.
    if (!gm->m_HasWon) {
        m_sawUnwon = true;
    } else if (m_sawUnwon) {
        m_wonAt = m_engine.Time().Time() - m_levelStart;
    }
}

void LevelWinClock::WriteSummary(nlohmann::json& summary) const {
    // Summaries without "levelWon" are left as they are; the others get the key in any case, with
    // null when no win was noted.
    if (!summary.contains("levelWon")) return;
    summary["secondsToWin"] = m_wonAt ? nlohmann::json(*m_wonAt) : nlohmann::json(nullptr);
}

std::string ReadProgression(const Path& file, const std::vector<WorldLevels>& worlds,
                            const std::vector<std::string>& knownWeapons,
                            std::map<std::string, Loadout>& out) {
    nlohmann::json j;
    std::string err;
    if (!ReadJsonFile(file, j, err)) return err;
    const std::string where = file.string();
    if (!j.is_object() || !j.contains("levels") || !j["levels"].is_object()) {
        return where + ": expected {\"levels\": {\"<World> <n>\": \"PRIMARY,SECONDARY,SPECIAL\", ...}}";
    }
    // Filled aside and moved to the result only after all entries pass, so an error leaves the
    // caller's map unchanged.
    std::map<std::string, Loadout> levels;
    for (const auto& [name, value] : j["levels"].items()) {
        const std::string entry = where + ": '" + name + "'";
        if (!IsLevelSceneName(worlds, name)) return entry + ": not a level of the worlds";
        if (!value.is_string()) return entry + ": expected a loadout \"PRIMARY,SECONDARY,SPECIAL\"";
        Loadout l;
        // ParseLoadout fills the loadout that the weapon check then reads, so the order matters.
        // The first bad entry ends the reading.
        if (std::string bad = ParseLoadout(entry, value.get<std::string>(), l); !bad.empty()) return bad;
        if (std::string bad = CheckLoadoutWeapons(entry, l, knownWeapons); !bad.empty()) return bad;
        levels.emplace(name, l);
    }
    out = std::move(levels);
    return {};
}

// Failed runs count in runs and failed but not in the means. With 10 summaries of which 2 are
// null, waves and coins are divided by 8, while the table still shows the wins out of 10.
BalanceRow SummarizeLevel(const std::string& level, const std::string& loadout,
                          const std::vector<nlohmann::json>& summaries) {
    BalanceRow row;
    row.level = level;
    row.loadout = loadout;
    row.runs = static_cast<int>(summaries.size());
    int counted = 0;
    int timedWins = 0;
    double waves = 0.0, coins = 0.0, seconds = 0.0;
    for (const nlohmann::json& s : summaries) {
        if (!s.is_object()) {
            ++row.failed;
            continue;
        }
        ++counted;
        waves += s.value("wave", 0.0);
        // The coins the player picked up; the level score where they are not counted.
        coins += s.contains("coinsCollected") ? s.value("coinsCollected", 0.0) : s.value("score", 0.0);
        if (!s.value("levelWon", false)) continue;
        ++row.wins;
        // A win without a numeric time still counts as a win, but stays out of the mean time,
        // which is why timed wins have their own counter.
        if (const auto t = s.find("secondsToWin"); t != s.end() && t->is_number()) {
            seconds += t->get<double>();
            ++timedWins;
        }
    }
    if (counted > 0) {
        row.meanWave = waves / counted;
        row.meanCoins = coins / counted;
    }
    // Stays unset when there is no timed win, so the table can show "-" and the JSON null instead
    // of a misleading 0.
    if (timedWins > 0) row.meanSecondsToWin = seconds / timedWins;
    return row;
}

namespace {

// The loadout as a person reads it: empty slots at the end left out.
std::string ShownLoadout(const Loadout& l) {
    // Only commas at the end go: "A,," is shown as "A" and ",," as "(none)", but "A,,C" keeps its
    // gap so that C is still read as the third slot.
    std::string s = l.Text();
    while (!s.empty() && s.back() == ',') s.pop_back();
    return s.empty() ? "(none)" : s;
}

std::string Note(const BalanceRow& r) {
    return r.failed == 0 ? std::string() : fmt::format("{} run{} failed", r.failed, r.failed == 1 ? "" : "s");
}

}  // namespace

void PrintBalanceTable(const std::vector<BalanceRow>& rows, std::ostream& out) {
    // The starting widths are the lengths of the headings "level" and "loadout"; longer entries
    // widen the column.
    size_t levelWidth = 5, loadoutWidth = 7;
    for (const BalanceRow& r : rows) {
        levelWidth = std::max(levelWidth, r.level.size());
        loadoutWidth = std::max(loadoutWidth, r.loadout.size());
    }
    out << fmt::format("{:<{}}  {:<{}}  {:>7}  {:>6}  {:>8}  {:>7}  {}\n", "level", levelWidth, "loadout",
                       loadoutWidth, "wins", "wave", "win s", "coins", "note");
    for (const BalanceRow& r : rows) {
        const std::string wins = fmt::format("{}/{}", r.wins, r.runs);
        const std::string seconds = r.meanSecondsToWin ? fmt::format("{:.1f}", *r.meanSecondsToWin) : "-";
        // A row without a note would end in the two spaces that separate the columns, so trailing
        // blanks are cut off below.
        std::string line =
            fmt::format("{:<{}}  {:<{}}  {:>7}  {:>6.2f}  {:>8}  {:>7.1f}  {}", r.level, levelWidth,
                        r.loadout, loadoutWidth, wins, r.meanWave, seconds, r.meanCoins, Note(r));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    }
}

nlohmann::json BalanceJson(const std::vector<BalanceRow>& rows) {
    nlohmann::json a = nlohmann::json::array();
    for (const BalanceRow& r : rows) {
        a.push_back({{"level", r.level},
                     {"loadout", r.loadout},
                     {"runs", r.runs},
                     {"wins", r.wins},
                     {"failed", r.failed},
                     {"meanWave", r.meanWave},
                     {"meanSecondsToWin",
                      r.meanSecondsToWin ? nlohmann::json(*r.meanSecondsToWin) : nlohmann::json()},
                     {"meanCoins", r.meanCoins}});
    }
    return a;
}

namespace {

// One planned run. The level and seedIndex fields are its place in the summaries and failures
// tables; seedIndex is one less than the seed, as seeds start at 1. The pid stays -1 until the
// child has started.
struct Job {
    size_t level = 0;
    size_t seedIndex = 0;
    uint64_t seed = 0;
    std::string loadout;  // as given to the run
    Path dir;             // the run's own folder: data, config, captured output
    pid_t pid = -1;
};

// A file that cannot be opened reads as an empty string, which callers treat like a child that
// printed nothing.
std::string ReadFile(const Path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The last line of text that is not empty.
std::string LastLine(const std::string& text) {
    // Finds the last character that is not a line break, then the break before it. For "a\nsum\n"
    // these are positions 4 and 1, so three characters from position 2 are taken: "sum". Without
    // an earlier break the line starts at 0.
    size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return {};
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end + 1 - (start == std::string::npos ? 0 : start + 1));
}

// Starts one run with its output going to files in its folder; "" or why not.
std::string Spawn(const BalanceOptions& o, const std::string& level, Job& job) {
    std::error_code ec;
    std::filesystem::create_directories(job.dir / "data", ec);
    if (!ec) std::filesystem::create_directories(job.dir / "config", ec);
    if (ec) return "cannot make the run's folder " + job.dir.string() + ": " + ec.message();
    // Level and loadout are separate arguments and no shell is involved, so spaces in a level name
    // need no quoting.
    const std::vector<std::string> args = {o.program.string(),
                                           "--headless",
                                           "--autoplay",
                                           "--scene",
                                           level,
                                           "--seed",
                                           std::to_string(job.seed),
                                           "--frames",
                                           std::to_string(o.frames),
                                           "--summary",
                                           "--loadout",
                                           job.loadout,
                                           "--data-dir",
                                           (job.dir / "data").string(),
                                           "--config-dir",
                                           (job.dir / "config").string(),
                                           "--data-root",
                                           o.assetDir.string()};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers refer to the strings in args, which must stay unchanged until the child is
    // started. The cast is there because posix_spawn takes pointers to non-const char.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string outPath = (job.dir / "stdout").string();
    const std::string errPath = (job.dir / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as input a child cannot wait on the terminal. Output goes to files and not
    // pipes, so a child that prints a lot does not block while the parent waits for another one to
    // end.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno. The program path is used as given, without a search through PATH.
    const int rc = posix_spawn(&job.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // After a failed start the contents of pid are unspecified, so it goes back to the "not
        // started" value.
        job.pid = -1;
        return "cannot start " + o.program.string() + ": " + std::strerror(rc);
    }
    return {};
}

}  // namespace

int RunBalance(const BalanceOptions& o, std::ostream& out, std::ostream& err) {
    std::vector<WorldLevels> worlds;
    if (std::string e = ReadWorldLevels(o.assetDir, worlds); !e.empty()) {
        err << "blocktide: " << e << "\n";
        return 1;
    }
    std::vector<std::string> levels = o.levels;
    if (levels.empty()) {
        for (const WorldLevels& w : worlds) {
            // Levels are numbered from 1, and the name has the same "<World> <n>" form as the keys
            // of the progression file.
            for (int n = 1; n <= w.levels; ++n) levels.push_back(w.world + " " + std::to_string(n));
        }
    }
    TemplateLibrary templates;
    if (std::string e = templates.LoadDirectory(o.assetDir / "templates"); !e.empty()) {
        err << "blocktide: " << e << "\n";
        return 1;
    }
    const std::vector<std::string> known = KnownWeapons(templates);
    // Each level's loadout.
    std::vector<Loadout> loadouts;
    if (o.progression) {
        std::map<std::string, Loadout> progression;
        const Path file = o.assetDir / "balance" / "progression.json";
        if (std::string e = ReadProgression(file, worlds, known, progression); !e.empty()) {
            err << "blocktide: " << e << "\n";
            return 1;
        }
        // Builds loadouts in step with levels, so one index serves both. A level absent from the
        // progression file matters only if it is to be played, and then stops the tool before a
        // run starts.
        for (const std::string& level : levels) {
            const auto it = progression.find(level);
            if (it == progression.end()) {
                err << "blocktide: " << file.string() << ": no loadout for '" << level << "'\n";
                return 1;
            }
            loadouts.push_back(it->second);
        }
    } else {
        const Loadout l = o.loadout.value_or(Loadout{});
        if (std::string bad = CheckLoadoutWeapons("--loadout", l, known); !bad.empty()) {
            err << "blocktide: " << bad << "\nRun with --help for more information.\n";
            return 2;
        }
        loadouts.assign(levels.size(), l);
    }

    // The runs' folders all lie in here, so it has to live until the last output has been read.
    const TempFolder temp("blocktide-balance");
    if (!temp.Ok()) {
        err << "blocktide: " << temp.Error() << "\n";
        return 1;
    }
    std::vector<Job> pending;
    for (size_t l = 0; l < levels.size(); ++l) {
        for (uint64_t s = 1; s <= o.seeds; ++s) {
            Job job;
            job.level = l;
            job.seedIndex = static_cast<size_t>(s - 1);
            job.seed = s;
            job.loadout = loadouts[l].Text();
            // The queue length before the push serves as a unique folder number: with 10 seeds,
            // the second level's first run gets folder 10.
            job.dir = temp.Get() / std::to_string(pending.size());
            pending.push_back(std::move(job));
        }
    }
    // Started in order, seed by seed within a level.
    std::reverse(pending.begin(), pending.end());
    // Each place starts as null and is replaced only by a good summary, so whatever is still null
    // at the end is counted as failed by SummarizeLevel.
    std::vector<std::vector<nlohmann::json>> summaries(
        levels.size(), std::vector<nlohmann::json>(static_cast<size_t>(o.seeds)));
    // hardware_concurrency may return 0 when the count is unknown. The lower bound of 1 matters,
    // because with a limit of 0 the loop below would start nothing and never end.
    const uint64_t jobs = std::max<uint64_t>(
        1, o.jobs != 0 ? o.jobs : static_cast<uint64_t>(std::thread::hardware_concurrency()));
    std::vector<Job> running;
    // Failures are reported once every run has ended, level by level and
    // seed by seed, so the report does not depend on which child ends first.
    std::vector<std::vector<std::string>> failures(levels.size(),
                                                   std::vector<std::string>(static_cast<size_t>(o.seeds)));
    auto fail = [&](const Job& job, const std::string& why) {
        failures[job.level][job.seedIndex] =
            "blocktide: balance: " + levels[job.level] + " seed " + std::to_string(job.seed) + " failed: " + why;
    };
    // Each round first fills the free places and then blocks until one child ends, which frees a
    // place for the next round.
    while (!pending.empty() || !running.empty()) {
        while (!pending.empty() && running.size() < jobs) {
            Job job = std::move(pending.back());
            pending.pop_back();
            // A run that cannot be started is recorded as failed and takes no place, so the next
            // one is tried at once.
            if (std::string e = Spawn(o, levels[job.level], job); !e.empty()) {
                fail(job, e);
                continue;
            }
            running.push_back(std::move(job));
        }
        // Reached when the last starts have all failed; there is no child to wait for.
        if (running.empty()) continue;
        int status = 0;
        // Waits for whichever child ends first. This also collects children of this process that
        // are not in the list; those are passed over below.
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            // No child left to wait for: those still listed cannot be heard of.
            for (const Job& job : running) fail(job, std::string("lost: ") + std::strerror(errno));
            running.clear();
            continue;
        }
        const auto it =
            std::find_if(running.begin(), running.end(), [pid](const Job& j) { return j.pid == pid; });
        if (it == running.end()) continue;
        // Moved out before the erase, which invalidates the iterator.
        const Job job = std::move(*it);
        running.erase(it);
        // The last line a child wrote to its error output is added to the failure message as the
        // likely cause.
        const std::string lastErr = LastLine(ReadFile(job.dir / "stderr"));
        const std::string detail = lastErr.empty() ? std::string() : ": " + lastErr;
        // A child killed by a signal has no exit code, so this case is sorted out before the code
        // is read.
        if (WIFSIGNALED(status)) {
            fail(job, "killed by signal " + std::to_string(WTERMSIG(status)) + detail);
            continue;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fail(job, "exit code " + std::to_string(WEXITSTATUS(status)) + detail);
            continue;
        }
        // The false argument turns off exceptions: empty or broken text gives a discarded value,
        // which is not an object and so fails the next check. Only the last line is parsed, so
        // earlier output does no harm.
        nlohmann::json summary =
            nlohmann::json::parse(LastLine(ReadFile(job.dir / "stdout")), nullptr, false);
        if (!summary.is_object()) {
            fail(job, "no summary on its output" + detail);
            continue;
        }
        summaries[job.level][job.seedIndex] = std::move(summary);
    }
    bool anyFailed = false;
    for (const auto& level : failures) {
        for (const std::string& line : level) {
            if (line.empty()) continue;
            anyFailed = true;
            err << line << "\n";
        }
    }

    std::vector<BalanceRow> rows;
    for (size_t l = 0; l < levels.size(); ++l) {
        // Every level gets a row, even one whose runs all failed.
        rows.push_back(SummarizeLevel(levels[l], ShownLoadout(loadouts[l]), summaries[l]));
    }
    if (o.json) {
        out << BalanceJson(rows).dump() << std::endl;
    } else {
        PrintBalanceTable(rows, out);
    }
    // Failed runs change only the exit code; the figures from the other runs have been printed by
    // now.
    return anyFailed ? 1 : 0;
}

}  // namespace bt
