#pragma once
// The player's lasting progress and the choices of one level run. It lives
// for the whole run, loads the save file when enabled and writes it whole
// after every change reported to it.
//
// Saving is durable: the stream goes to a temporary file that is flushed to
// the disk, the current good file is kept as "playerInfo.dat.bak", and the
// new file is renamed over "playerInfo.dat". A file that cannot be read is
// set aside as "playerInfo.dat.unreadable-<UTC time>" (never overwritten or
// deleted) and the backup is loaded in its place. When it cannot be moved
// aside it stays where it is, untouched, and saves go to the backup path
// until the next start tries again.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/Component.h"
#include "host/FileSystem.h"
#include "host/Reflection.h"
#include "progress/nrbf/PlayerData.h"

namespace bt {

using WorldState = nrbf::WorldState;

// The active character's look (not persisted).
struct CharacterStats {
    std::string activeCharacterMesh;
    std::string activeCharacterMaterial;
};

// What the progress store asks of the main menu when the level after the
// last one of a world is asked for: the menu knows the worlds' names.
class IWorldMenu {
public:
    virtual ~IWorldMenu() = default;
    // Makes world `worldNumber` the active one (its number and name) and
    // fills its level list; false when the menu has no such world.
    virtual bool SetWorldToPlay(int32_t worldNumber) = 0;
    // Shows the world select for the player to choose.
    virtual void OpenWorldSelect() = 0;
};

class GameControl : public Component {
public:
    static void Reflect(Fields<GameControl>& f);
    static inline Handle<GameControl> Instance;

    static constexpr const char* SAVE_FILE_NAME = "playerInfo.dat";
    static constexpr size_t MAX_SAVE_BYTES = 16u << 20;
    // Levels in a world: one best-score slot each.
    static constexpr int32_t LEVELS_PER_WORLD = 10;

    int32_t startingCoins = 0;
    int32_t activeWorld = 1;
    int32_t activeLevel = 1;
    std::string activeWorldName;
    std::string activeCharacter;
    CharacterStats characterStats;
    std::string PrimaryWeapon, SecondaryWeapon, SpecialWeapon;
    bool PlayNextLevel = false;
    std::vector<WorldState> worldStates;
    int32_t Coins = 0;
    int32_t activeWorldsCount = 0;
    std::vector<std::string> weapons;
    std::vector<std::string> characters;
    // Upgrade key -> level bought; kept in insertion order, as the save file
    // stores the table. A missing key means level 0.
    std::vector<std::pair<std::string, int32_t>> upgrades;

    void Save();
    void Load();
    void CreatePlayerData();
    void NewGame();
    void AddCoins(int _coinsToAdd);
    WorldState* GetWorldState(int worldNum);
    void SetBestScore(int score);
    int32_t GetScore(int worldNum, int levelNum) const;
    void CheckNewWorlds();
    void AddWorld();
    void SetNextLevel();
    // A world can be played on into from the world before it once that
    // world's last level has a best score (and the world has its record).
    bool IsWorldUnlocked(int32_t worldNum) const;

    int32_t GetUpgrade(std::string_view key) const;
    void SetUpgrade(std::string_view key, int32_t level);

    Path SaveFilePath() const;
    Path BackupFilePath() const;
    // True when the last Save() reached the disk.
    bool LastSaveSucceeded() const { return m_lastSaveOk; }
    // Saves that failed in this run (the run's summary reports them).
    int32_t SaveErrors() const { return m_saveErrors; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnSceneLoaded(int buildIndex) override;

private:
    nrbf::PlayerData ToPlayerData() const;
    void FromPlayerData(const nrbf::PlayerData& d);
    // Reads and decodes one file; "" or the reason.
    std::string TryRead(const Path& p, nrbf::PlayerData& out);
    // True when the file was moved aside.
    bool SetAside(const Path& p, const std::string& why);

    nrbf::ListState m_worldsState, m_weaponsState, m_charactersState;
    nrbf::DictionaryState m_upgradesState;
    // The file on disk is known to be readable (loaded or written by us).
    bool m_mainIsGood = false;
    // An unreadable file that could not be moved aside stays where it is:
    // saving never writes over it.
    bool m_keepMain = false;
    bool m_keepBackup = false;
    bool m_lastSaveOk = false;
    int32_t m_saveErrors = 0;
};

}  // namespace bt
