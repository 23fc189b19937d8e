/*
 * Holds the player's progress in memory and moves it to and from the save files through
 * nrbf::PlayerData. Enabling calls Load, which takes the main file, then the backup, then fresh
 * data. Changes to coins, scores and worlds end in Save, which writes a temporary file and renames
 * it into place. The flags set while loading decide which path Save may write and whether the main
 * file may become the backup. The same object also carries the chosen world and level from one
 * scene to the next.
 */
#include "progress/GameControl.h"

#include <algorithm>
#include <ctime>

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "progress/IMainMenu.h"
#include "progress/SaturatingInt.h"
#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/NrbfWriter.h"

namespace bt {

void GameControl::Reflect(Fields<GameControl>& f) {
    f.Field("startingCoins", &GameControl::startingCoins)
        .Operation("NewGame", &GameControl::NewGame)
        .Operation("CheckNewWorlds", &GameControl::CheckNewWorlds)
        .Operation("Save", &GameControl::Save);
}

void GameControl::OnCreate() {
    // The first instance survives scene changes. A later one destroys its own object and returns,
    // so it never takes over Instance.
    if (!Instance) {
        GetScene().MarkPersistent(Owner());
        Instance = this;
    } else if (Instance.Get() != this) {
        GetScene().DestroyImmediate(Owner());
        return;
    }
    Preferences& prefs = GetScene().GetEngine().Prefs();
    if (!prefs.HasKey("world")) prefs.SetInt("world", 0);
}

void GameControl::OnEnable() { Load(); }

Path GameControl::SaveFilePath() const {
    // The persistent data folder followed by "/playerInfo.dat".
    return Path(GetScene().GetEngine().PersistentDataPath().string() + "/" + SAVE_FILE_NAME);
}

Path GameControl::BackupFilePath() const { return Path(SaveFilePath().string() + ".bak"); }

// Each list and table is copied together with its State value. Code that adds an entry does so on
// a PlayerData and copies both back, because the two describe the same stored collection.
nrbf::PlayerData GameControl::ToPlayerData() const {
    nrbf::PlayerData d;
    d.worldStatesList = worldStates;
    d.Coins = Coins;
    d.activeWorldsCount = activeWorldsCount;
    d.activeCharacter = activeCharacter;
    d.weapons = weapons;
    d.characters = characters;
    d.upgrades = upgrades;
    d.WorldStatesListState = m_worldsState;
    d.WeaponsState = m_weaponsState;
    d.CharactersState = m_charactersState;
    d.UpgradesState = m_upgradesState;
    return d;
}

void GameControl::FromPlayerData(const nrbf::PlayerData& d) {
    worldStates = d.worldStatesList;
    Coins = d.Coins;
    activeWorldsCount = d.activeWorldsCount;
    activeCharacter = d.activeCharacter;
    weapons = d.weapons;
    characters = d.characters;
    upgrades = d.upgrades;
    m_worldsState = d.WorldStatesListState;
    m_weaponsState = d.WeaponsState;
    m_charactersState = d.CharactersState;
    m_upgradesState = d.UpgradesState;
}

void GameControl::Save() {
    FileSystem& fs = GetScene().GetEngine().Files();
    const Path main = SaveFilePath();
    const Path bak = BackupFilePath();
    // With an unreadable save file stuck in place, the backup path is the
    // only place left to write to.
    const Path target = m_keepMain ? bak : main;
    const Path tmp = TemporaryPathFor(target);
    const Path dir = main.parent_path();
    std::string err;
    // Cleared first, so each early return below counts as a failed save.
    m_lastSaveOk = false;
    // Drops the temporary file, counts the failure and logs whether an older save still exists.
    // The removal's own error is ignored so that the first cause is the one reported.
    auto fail = [&](const std::string& why) {
        std::string ignored;
        fs.Remove(tmp, ignored);
        ++m_saveErrors;
        const bool earlier = fs.Exists(main) || fs.Exists(bak);
        Log::Error(std::string("progress not saved (") +
                   (earlier ? "the previous save is kept" : "there is no earlier save") + "): " + why);
    };
    if (m_keepMain && m_keepBackup) return fail("both save files are unreadable and cannot be moved aside");
    const std::vector<uint8_t> bytes = nrbf::NrbfWriter::Write(ToPlayerData());
    if (!fs.Exists(dir) && !fs.CreateDirectories(dir, err)) return fail(err);
    if (!fs.WriteDurable(tmp, bytes, err)) return fail(err);
    // Keep the current good file as the backup before replacing it.
    if (!m_keepMain && m_mainIsGood && fs.Exists(main)) {
        const Path bakTmp = TemporaryPathFor(bak);
        if (!fs.Copy(main, bakTmp, err) || !fs.Rename(bakTmp, bak, err)) {
            std::string ignored;
            fs.Remove(bakTmp, ignored);
            return fail(err);
        }
    }
    // Up to this rename the target still holds its old content, so a failure in any earlier step
    // loses nothing there.
    if (!fs.Rename(tmp, target, err)) return fail(err);
    if (!fs.SyncDirectory(dir, err)) {
        // The new file is in place; only its durability across a power cut
        // is in doubt.
        Log::Error("progress saved, but the folder could not be flushed: " + err);
    }
    // When m_keepMain is set the data went to the backup path, and the main file is still the
    // unreadable one.
    if (!m_keepMain) m_mainIsGood = true;
    m_lastSaveOk = true;
}

// An empty string means success. The output is assigned only after the whole file has been
// decoded, so a failed read leaves it unchanged.
std::string GameControl::TryRead(const Path& p, nrbf::PlayerData& out) {
    std::vector<uint8_t> bytes;
    std::string err;
    if (!GetScene().GetEngine().Files().ReadAll(p, MAX_SAVE_BYTES, bytes, err)) return err;
    nrbf::ReadResult r = nrbf::NrbfReader::ReadPlayerData(bytes);
    if (!r.Data) return r.Error;
    out = std::move(*r.Data);
    return {};
}

bool GameControl::SetAside(const Path& p, const std::string& why) {
    FileSystem& fs = GetScene().GetEngine().Files();
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    Path target = Path(p.string() + ".unreadable-" + stamp);
    // A name already taken in the same second gets -2, then -3 and so on, so an earlier file set
    // aside is not overwritten.
    for (int n = 2; fs.Exists(target); ++n) target = Path(p.string() + ".unreadable-" + stamp + "-" + std::to_string(n));
    std::string err;
    if (fs.Rename(p, target, err)) {
        Log::Error("save file " + p.string() + " cannot be read (" + why + "); kept as " + target.string());
        return true;
    }
    Log::Error("save file " + p.string() + " cannot be read (" + why + ") and cannot be set aside: " + err);
    return false;
}

// Both keep flags start cleared, so each load tries again to move a stuck file aside.
void GameControl::Load() {
    FileSystem& fs = GetScene().GetEngine().Files();
    const Path main = SaveFilePath();
    const Path bak = BackupFilePath();
    nrbf::PlayerData data;
    m_keepMain = false;
    m_keepBackup = false;
    bool mainWasThere = fs.Exists(main);
    if (mainWasThere) {
        const std::string why = TryRead(main, data);
        if (why.empty()) {
            FromPlayerData(data);
            m_mainIsGood = true;
            return;
        }
        // The flag is set only when the rename failed, which sends later saves to the backup path.
        m_keepMain = !SetAside(main, why);
        m_mainIsGood = false;
    }
    if (fs.Exists(bak)) {
        const std::string why = TryRead(bak, data);
        if (why.empty()) {
            Log::Info("progress restored from the backup " + bak.string());
            FromPlayerData(data);
            // The main file is gone or set aside: write the backup back.
            m_mainIsGood = false;
            Save();
            return;
        }
        m_keepBackup = !SetAside(bak, why);
    }
    // Reached when neither file gave usable data, which includes a first start with no files.
    CreatePlayerData();
}

void GameControl::CreatePlayerData() {
    worldStates.clear();
    m_worldsState = {};
    Coins = startingCoins;
    activeWorldsCount = 3;
    weapons.clear();
    m_weaponsState = {};
    characters.clear();
    m_charactersState = {};
    upgrades.clear();
    m_upgradesState = {};
    // The starting entries are added through a PlayerData, so that its lists and their State
    // values change together before being copied back.
    nrbf::PlayerData d = ToPlayerData();
    d.activeCharacter = "Tavik";
    d.AddCharacter("Tavik");
    d.AddWeapon("pistol");
    // With a count of 3 this creates worlds 1, 2 and 3 in that order, which GetScore relies on
    // when it looks up by position.
    for (int n = 1; n <= d.activeWorldsCount; ++n) {
        WorldState w;
        w.worldNum = n;
        d.AddWorldState(w);
    }
    FromPlayerData(d);
    Save();
}

void GameControl::NewGame() {
    Engine& engine = GetScene().GetEngine();
    engine.Prefs().DeleteAll();
    engine.Prefs().Save();
    // There is no download cache in this build: nothing to clear there.
    FileSystem& fs = engine.Files();
    std::string err;
    if (!fs.Remove(SaveFilePath(), err)) Log::Error(err);
    if (!fs.Remove(BackupFilePath(), err)) Log::Error(err);
    m_mainIsGood = false;
    // A stuck file that could be removed no longer blocks its path, so its flag is dropped before
    // the new data is saved.
    m_keepMain = m_keepMain && fs.Exists(SaveFilePath());
    m_keepBackup = m_keepBackup && fs.Exists(BackupFilePath());
    CreatePlayerData();
}

void GameControl::AddCoins(int _coinsToAdd) {
    Coins = SaturatingAdd(Coins, _coinsToAdd);
    Save();
}

// Searches by number and returns null when there is no record. The pointer leads into worldStates,
// so do not keep it across AddWorld, Load or NewGame, which replace the list's contents.
WorldState* GameControl::GetWorldState(int worldNum) {
    for (auto& w : worldStates) {
        if (w.worldNum == worldNum) return &w;
    }
    return nullptr;
}

void GameControl::SetBestScore(int score) {
    if (WorldState* w = GetWorldState(activeWorld); w != nullptr && activeLevel >= 1 && activeLevel <= 10) {
        // Levels count from 1 and slots from 0, so level 10 uses slot 9.
        int32_t& best = w->scores[static_cast<size_t>(activeLevel - 1)];
        if (best < score) best = score;
    }
    Save();
}

// Finds the world by position, not by worldNum: world 2 is element 1. Anything out of range gives
// 0, the same as a level without a score.
int32_t GameControl::GetScore(int worldNum, int levelNum) const {
    if (worldNum < 1 || static_cast<size_t>(worldNum) > worldStates.size() || levelNum < 1 || levelNum > 10) return 0;
    return worldStates[static_cast<size_t>(worldNum - 1)].scores[static_cast<size_t>(levelNum - 1)];
}

void GameControl::CheckNewWorlds() {
    SceneObject* toggles = GetScene().Find("Toggles");
    if (toggles == nullptr) return;
    std::vector<Component*> all;
    toggles->GetComponentsInChildren<Component>(all);
    const auto t = static_cast<int32_t>(
        std::count_if(all.begin(), all.end(), [](Component* c) { return c->TypeName() == "Toggle"; }));
    // Grow the list to one world per toggle: bounded by the toggles, and
    // right whatever count a damaged or older file holds.
    while (static_cast<int32_t>(worldStates.size()) < t) AddWorld();
    if (activeWorldsCount != t) {
        activeWorldsCount = t;
        Save();
    }
}

void GameControl::AddWorld() {
    WorldState w;
    const int32_t last = activeWorldsCount - 1;
    // A score in level 10 of the last active world gives the new world's level 1 a score of 1.
    // With activeWorldsCount 3 the record read is element 2; the bounds check covers a count that
    // does not fit the list.
    if (last >= 0 && static_cast<size_t>(last) < worldStates.size() && worldStates[static_cast<size_t>(last)].scores[9] != 0) {
        w.scores[0] = 1;
    }
    w.worldNum = static_cast<int32_t>(worldStates.size()) + 1;
    nrbf::PlayerData d = ToPlayerData();
    d.AddWorldState(w);
    worldStates = d.worldStatesList;
    m_worldsState = d.WorldStatesListState;
    Save();
}

void GameControl::OnSceneLoaded(int /*buildIndex*/) {
    if (GetScene().Name() == "Start" && PlayNextLevel) SetNextLevel();
}

void GameControl::SetNextLevel() {
    // Cleared before the menu lookup, so a request made without a menu is dropped and does not
    // fire on a later load.
    PlayNextLevel = false;
    IMainMenu* menu = Published<IMainMenu>::Get();  // the menu publishes itself
    if (menu == nullptr) return;
    if (activeLevel < LEVELS_PER_WORLD) {
        menu->SetLevelNameToLoad(activeLevel + 1);
        menu->OpenInventory();
        return;
    }
    // After a world's last level there is no further level in it: play on
    // into level 1 of the next world when it is open, else let the player
    // choose from the world select.
    IWorldMenu* worlds = Published<IWorldMenu>::Get();
    if (worlds == nullptr) return;
    const int32_t next = activeWorld + 1;
    // The unlock test comes first because SetWorldToPlay already switches the menu's active world;
    // a locked world must not get that far.
    if (IsWorldUnlocked(next) && worlds->SetWorldToPlay(next)) {
        menu->SetLevelNameToLoad(1);
        menu->OpenInventory();
        return;
    }
    worlds->OpenWorldSelect();
}

bool GameControl::IsWorldUnlocked(int32_t worldNum) const {
    // World 1 gives false because it has no world before it; world 2 depends on the score of world
    // 1, level 10.
    if (worldNum < 2 || static_cast<size_t>(worldNum) > worldStates.size()) return false;
    return GetScore(worldNum - 1, LEVELS_PER_WORLD) != 0;
}

int32_t GameControl::GetUpgrade(std::string_view key) const {
    for (const auto& [k, v] : upgrades) {
        if (k == key) return v;
    }
    return 0;
}

// Does not save, unlike AddCoins: the new level reaches the disk with the next Save, so the caller
// has to make that call.
void GameControl::SetUpgrade(std::string_view key, int32_t level) {
    nrbf::PlayerData d = ToPlayerData();
    d.SetUpgrade(key, level);
    upgrades = d.upgrades;
    m_upgradesState = d.UpgradesState;
}

}  // namespace bt
