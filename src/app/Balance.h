#pragma once
// `blocktide balance`: plays levels with the built-in player over a range of
// seeds, each run a child process of this program
// (`--headless --autoplay --scene L --seed S --frames F --summary --loadout X
// --data-dir <its own empty folder>`), at most `jobs` at a time, and prints
// per level the wins, the mean wave reached, the mean game seconds to win and
// the mean coins collected. A fresh data folder per run means no run sees
// another's save file, so every level starts unwon and the results depend on
// the level, the loadout and the seed only.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/LevelScenes.h"
#include "app/Loadout.h"
#include "host/Engine.h"
#include "host/FileSystem.h"

namespace bt {

// Notes the game time at which the level being played is won (its controller's
// m_HasWon turning true while this run watched it unwon), so the summary can
// say "secondsToWin". A level won before the run (a best score in the save
// file) counts as not won by it. Adds itself to the engine and leaves it when
// destroyed.
class LevelWinClock : public EngineSystem {
public:
    explicit LevelWinClock(Engine& engine);
    ~LevelWinClock() override;
    LevelWinClock(const LevelWinClock&) = delete;
    LevelWinClock& operator=(const LevelWinClock&) = delete;

    void LateSystems(float deltaTime, float unscaledDeltaTime) override;
    void AfterSceneLoad() override;
    // Into a level's summary (one that has "levelWon"): "secondsToWin", the
    // game seconds from the level's start to its win, or null.
    void WriteSummary(nlohmann::json& summary) const;

private:
    Engine& m_engine;
    double m_levelStart = 0.0;
    bool m_sawUnwon = false;
    std::optional<double> m_wonAt;
};

// The progression of loadouts: for every level the weapons a player can
// afford by then. The file is {"levels": {"<World> <n>": "PRIMARY,SECONDARY,SPECIAL", ...}}.
// "" and out filled, or one line naming the file and the entry: not a level,
// not a loadout, or a weapon the data has no template for.
std::string ReadProgression(const Path& file, const std::vector<WorldLevels>& worlds,
                            const std::vector<std::string>& knownWeapons,
                            std::map<std::string, Loadout>& out);

struct BalanceOptions {
    static constexpr uint64_t MAX_SEEDS = 10000;
    static constexpr uint64_t MAX_JOBS = 256;
    // Levels in the order to report them; empty: every level of every world.
    std::vector<std::string> levels;
    uint64_t seeds = 10;
    uint64_t frames = 18000;
    // 0: one per processor.
    uint64_t jobs = 0;
    // One loadout for every level ("pistol" when neither is given) ...
    std::optional<Loadout> loadout;
    // ... or each level's own from the data's balance/progression.json.
    bool progression = false;
    bool json = false;
    // The program the runs start and the data root they are given.
    Path program;
    Path assetDir;
};

// The figures of one level over its seeds.
struct BalanceRow {
    std::string level;
    std::string loadout;
    int runs = 0;
    int wins = 0;
    int failed = 0;
    // Means over the runs that gave a summary; seconds to win over the wins.
    double meanWave = 0.0;
    std::optional<double> meanSecondsToWin;
    double meanCoins = 0.0;
};

// Folds one level's run summaries (null for a run that failed) into its row.
BalanceRow SummarizeLevel(const std::string& level, const std::string& loadout,
                          const std::vector<nlohmann::json>& summaries);

// The table, one level a line under a header.
void PrintBalanceTable(const std::vector<BalanceRow>& rows, std::ostream& out);
nlohmann::json BalanceJson(const std::vector<BalanceRow>& rows);

// Runs the tool: 0; 1 when a run failed, the runs could not be started or
// the data (the progression file) is wrong; 2 for an unknown weapon in
// `loadout`.
int RunBalance(const BalanceOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bt
