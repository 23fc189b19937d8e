// The progress store: fresh progress, saving and loading, durability.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>

#include "host/Log.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "progress/GameControl.h"
#include "progress/IMainMenu.h"
#include "progress/ProgressComponents.h"
#include "progress/nrbf/NrbfReader.h"

namespace bt {
namespace {

// A disk that fails from the n-th changing operation on: as if the disk
// filled up, or the power went off, at that step. A failing write leaves
// half its bytes behind.
class FaultyDisk final : public FileSystem {
public:
    // failFrom counts from zero: 0 fails the very first changing operation, 2 lets two through and
    // fails from the third on. A huge value such as 1 << 30 gives a disk that in practice fails
    // only for the pinned file.
    explicit FaultyDisk(int failFrom) : m_failFrom(failFrom) {}
    int ops = 0;
    // A file that can be read but never moved, as one held open elsewhere.
    Path pinned;
    // Each call counts as one operation, so an override must call it exactly once. After the limit
    // is reached every later call fails too, as on a disk that stays full.
    bool Failing() { return ops++ >= m_failFrom; }
    FileSystem& d = FileSystem::Disk();
    bool Exists(const Path& p) override { return d.Exists(p); }
    // Reads are passed on without being counted, so the failing step depends only on the changing
    // operations.
    bool ReadAll(const Path& p, size_t m, std::vector<uint8_t>& o, std::string& e) override { return d.ReadAll(p, m, o, e); }
    bool WriteDurable(const Path& p, std::span<const uint8_t> b, std::string& e) override {
        if (Failing()) {
            // The half goes through the real disk, so a truncated file really lies at the target
            // when the caller is told of the failure. The message of this inner write is replaced
            // by the next line.
            d.WriteDurable(p, b.subspan(0, b.size() / 2), e);
            e = "no space left on device";
            return false;
        }
        return d.WriteDurable(p, b, e);
    }
    bool Rename(const Path& a, const Path& b, std::string& e) override {
        // Tested before Failing(), so a refused move does not use up a step. Only moving the file
        // away is refused; writing to it or renaming another file onto it would still go through,
        // which lets a test notice an overwrite.
        if (!pinned.empty() && a == pinned) return (e = "file in use", false);
        if (Failing()) return (e = "injected", false);
        return d.Rename(a, b, e);
    }
    // A failing copy leaves the first third of the source at the target, so a torn backup is among
    // the states a later start has to cope with.
    bool Copy(const Path& a, const Path& b, std::string& e) override {
        if (Failing()) {
            std::vector<uint8_t> bytes;
            d.ReadAll(a, 1 << 20, bytes, e);
            d.WriteDurable(b, std::span(bytes).subspan(0, bytes.size() / 3), e);
            return (e = "injected", false);
        }
        return d.Copy(a, b, e);
    }
    bool Remove(const Path& p, std::string& e) override {
        if (Failing()) return (e = "injected", false);
        return d.Remove(p, e);
    }
    // Syncing counts as a step of its own, which covers a failure after a rename has been done but
    // before the directory is known to be on disk.
    bool SyncDirectory(const Path& p, std::string& e) override {
        if (Failing()) return (e = "injected", false);
        return d.SyncDirectory(p, e);
    }
    bool CreateDirectories(const Path& p, std::string& e) override { return d.CreateDirectories(p, e); }

private:
    int m_failFrom;
};

class GameControlTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterProgressComponents(); }
    // A store in a fresh engine over the same folders, as on the next start.
    GameControl* Start(test::TestEngine& e) {
        // The static instance may still refer to the store of an earlier engine or scene, so it is
        // cleared before the next one is created.
        GameControl::Instance.Reset();
        SceneObject* o = e.GetScene().CreateObject("GameControl");
        // Activation is what loads the progress or creates it, so the object stays inactive until
        // startingCoins is set. Otherwise fresh progress would not start from these 250 coins.
        o->SetActive(false);
        auto* gc = o->AddComponent<GameControl>();
        gc->startingCoins = 250;
        o->SetActive(true);
        return gc;
    }
    // Parses the file itself instead of asking the store, so it shows what really reached the
    // disk. If that fails, the test is marked failed and a default record is returned, so the
    // caller can go on without a crash.
    nrbf::PlayerData ReadBack(const Path& p) {
        std::vector<uint8_t> bytes;
        std::string err;
        EXPECT_TRUE(FileSystem::Disk().ReadAll(p, 1 << 20, bytes, err)) << err;
        auto r = nrbf::NrbfReader::ReadPlayerData(bytes);
        EXPECT_TRUE(r.Data.has_value()) << r.Error;
        return r.Data.value_or(nrbf::PlayerData{});
    }
};

TEST_F(GameControlTest, FirstRunCreatesFreshProgressOnDisk) {
    test::TestEngine e;
    GameControl* gc = Start(e);
    // No Save() and no frame come before this, so the file must already be written when activation
    // ends.
    const nrbf::PlayerData d = ReadBack(gc->SaveFilePath());
    EXPECT_EQ(d.Coins, 250);
    EXPECT_EQ(d.characters, std::vector<std::string>{"Tavik"});
    EXPECT_EQ(d.weapons, std::vector<std::string>{"pistol"});
    EXPECT_EQ(d.activeCharacter, "Tavik");
    EXPECT_TRUE(d.upgrades.empty());
    EXPECT_EQ(d.UpgradesState.HashSize, 0);
    ASSERT_EQ(d.worldStatesList.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.worldStatesList[static_cast<size_t>(i)].worldNum, i + 1);
        EXPECT_EQ(d.worldStatesList[static_cast<size_t>(i)].scores, (std::array<int32_t, 10>{}));
    }
    EXPECT_EQ(d.activeWorldsCount, 3);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(e->Prefs().GetInt("world", -1), 0);
}

TEST_F(GameControlTest, SavedProgressComesBackOnTheNextStart) {
    test::TempDir shared;
    {
        test::TestEngine e;
        // The engine that came with the helper goes before its replacement is made, so two engines
        // never exist at once. The replacement uses the shared folders, which outlive this block.
        e.engine.reset();
        EngineOptions o;
        o.dataDir = shared.Path();
        o.configDir = shared.Path();
        e.engine = std::make_unique<Engine>(o);
        GameControl* gc = Start(e);
        gc->Coins = 1234;
        gc->weapons.push_back("shotgun");
        gc->SetUpgrade("Health", 2);
        gc->SetUpgrade("Speed", 1);
        // Setting an upgrade again replaces its level and keeps its place in the list: Health ends
        // at 3 and is still in front of Speed.
        gc->SetUpgrade("Health", 3);
        // SetBestScore takes no world or level; it writes to the active ones, which is why the
        // score is read back below as GetScore(2, 4).
        gc->activeWorld = 2;
        gc->activeLevel = 4;
        gc->SetBestScore(90);
        gc->SetBestScore(40);  // never lowered
        gc->activeCharacter = "Mira";
        gc->Save();
    }
    test::TestEngine e;
    e.engine.reset();
    EngineOptions o;
    o.dataDir = shared.Path();
    o.configDir = shared.Path();
    e.engine = std::make_unique<Engine>(o);
    GameControl* gc = Start(e);
    EXPECT_EQ(gc->Coins, 1234);
    EXPECT_EQ(gc->weapons, (std::vector<std::string>{"pistol", "shotgun"}));
    EXPECT_EQ(gc->GetUpgrade("Health"), 3);
    EXPECT_EQ(gc->GetUpgrade("Speed"), 1);
    EXPECT_EQ(gc->GetUpgrade("Armor"), 0);
    EXPECT_EQ(gc->upgrades.front().first, "Health");
    EXPECT_EQ(gc->GetScore(2, 4), 90);
    EXPECT_EQ(gc->activeCharacter, "Mira");
}

TEST_F(GameControlTest, AnUnreadableFileIsSetAsideAndTheBackupLoaded) {
    test::TestEngine e;
    GameControl* gc = Start(e);
    gc->Coins = 700;
    gc->Save();  // the fresh file becomes the backup
    gc->Coins = 900;
    gc->Save();  // backup holds 700, main 900
    const Path main = gc->SaveFilePath();
    std::ofstream(main, std::ios::trunc) << "garbage";
    LogCapture log;
    // The old store is removed after the file has been damaged. Finding the text "garbage" in the
    // set-aside copy therefore also shows that removing a store does not save.
    e.GetScene().DestroyImmediate(gc->Owner());
    GameControl* again = Start(e);
    // The backup is one save behind, so the 900 coins of the last save are lost and the 700 before
    // it come back.
    EXPECT_EQ(again->Coins, 700);
    // The unreadable file is kept beside, untouched.
    int setAside = 0;
    for (const auto& f : std::filesystem::directory_iterator(main.parent_path())) {
        if (f.path().filename().string().rfind("playerInfo.dat.unreadable-", 0) == 0) {
            ++setAside;
            std::ifstream in(f.path());
            std::string content((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(content, "garbage");
        }
    }
    EXPECT_EQ(setAside, 1);
    // And the backup was written back as the save file.
    EXPECT_EQ(ReadBack(main).Coins, 700);
    bool said = false;
    for (const auto& l : log.Lines()) said |= l.find("cannot be read") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(GameControlTest, AFailureAtAnyStepOfASaveNeverLosesTheLastGoodProgress) {
    // Each round fails the third save at a later step. Once failAt is beyond the number of steps a
    // save takes, that save simply succeeds, so the checks below allow for both results.
    for (int failAt = 0; failAt < 8; ++failAt) {
        SCOPED_TRACE(failAt);
        test::TempDir shared;
        auto make = [&](FileSystem* fs) {
            EngineOptions o;
            o.dataDir = shared.Path();
            auto eng = std::make_unique<Engine>(o);
            if (fs != nullptr) eng->SetFileSystem(fs);
            return eng;
        };
        {
            test::TestEngine e;
            e.engine.reset();
            e.engine = make(nullptr);
            GameControl* gc = Start(e);
            gc->Coins = 100;
            gc->Save();
            gc->Coins = 150;
            gc->Save();
            // Installed only after two good saves, so its count starts with the save under test.
            // At this point the save file holds 150 coins and the backup 100.
            FaultyDisk faulty(failAt);
            e->SetFileSystem(&faulty);
            gc->Coins = 200;
            {
                LogCapture log;
                gc->Save();
                // A failed save is counted for the run's summary and says
                // that the earlier save is still there.
                EXPECT_EQ(gc->SaveErrors(), gc->LastSaveSucceeded() ? 0 : 1);
                if (!gc->LastSaveSucceeded()) {
                    ASSERT_FALSE(log.Lines().empty());
                    EXPECT_NE(log.Lines().back().find("the previous save is kept"), std::string::npos) << log.Lines().back();
                }
            }
            e->SetFileSystem(&FileSystem::Disk());
            // The faulty disk is declared after e and so is destroyed first. The engine is
            // switched back to the real disk and torn down while the faulty one still exists.
            e.engine.reset();
        }
        test::TestEngine e;
        e.engine.reset();
        e.engine = make(nullptr);
        LogCapture quiet;
        GameControl* gc = Start(e);
        // 200 is allowed even after a reported failure, since the new file may already be in place
        // when a late step fails. 100 would mean falling back two saves, and 250 would mean that
        // the progress was replaced by a fresh one.
        EXPECT_TRUE(gc->Coins == 150 || gc->Coins == 200) << gc->Coins;
    }
}

TEST_F(GameControlTest, AFirstSaveThatFailsSaysThereIsNoEarlierSave) {
    test::TestEngine e;
    GameControl* gc = Start(e);
    // Nothing on disk yet, and every write fails.
    std::string ignored;
    // Start() has already written fresh progress, so the files must go to reach the state of no
    // save at all. A backup may not exist, so the result is ignored.
    FileSystem::Disk().Remove(gc->SaveFilePath(), ignored);
    FileSystem::Disk().Remove(gc->BackupFilePath(), ignored);
    FaultyDisk faulty(0);
    e->SetFileSystem(&faulty);
    LogCapture log;
    gc->Save();
    e->SetFileSystem(&FileSystem::Disk());
    EXPECT_FALSE(gc->LastSaveSucceeded());
    EXPECT_EQ(gc->SaveErrors(), 1);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().back().find("there is no earlier save"), std::string::npos) << log.Lines().back();
}

TEST_F(GameControlTest, AnUnreadableFileThatCannotBeMovedIsNeverWrittenOver) {
    struct Case {
        const char* what;
        bool withBackup;
        int32_t expectedCoins;
    };
    for (const Case c : {Case{"backup restored", true, 700}, Case{"fresh progress", false, 250}}) {
        SCOPED_TRACE(c.what);
        test::TestEngine e;
        GameControl* gc = Start(e);
        gc->Coins = 700;
        gc->Save();
        // After a single save the backup would still hold the fresh 250 coins, because it receives
        // the previous save file.
        gc->Save();  // main and backup both hold 700
        const Path main = gc->SaveFilePath();
        const Path bak = gc->BackupFilePath();
        if (!c.withBackup) std::filesystem::remove(bak);
        std::ofstream(main, std::ios::trunc) << "garbage";
        // The step limit is out of reach, so the only thing that fails is moving the damaged file
        // away.
        FaultyDisk locked(1 << 30);
        locked.pinned = main;
        e->SetFileSystem(&locked);
        LogCapture quiet;
        e.GetScene().DestroyImmediate(gc->Owner());
        gc = Start(e);
        EXPECT_EQ(gc->Coins, c.expectedCoins);
        gc->Coins = 800;
        gc->Save();
        // The save counts as successful although the usual path is blocked, because the progress
        // is safely stored in the other file.
        EXPECT_TRUE(gc->LastSaveSucceeded());
        auto content = [](const Path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), {});
        };
        EXPECT_EQ(content(main), "garbage") << "the unreadable file stays as it was";
        EXPECT_EQ(ReadBack(bak).Coins, 800) << "saves go to the backup path";
        // The next start, with the file free again, sets it aside and loads
        // the progress written to the backup.
        e->SetFileSystem(&FileSystem::Disk());
        e.GetScene().DestroyImmediate(gc->Owner());
        gc = Start(e);
        EXPECT_EQ(gc->Coins, 800);
        EXPECT_EQ(ReadBack(main).Coins, 800);
        int setAside = 0;
        for (const auto& f : std::filesystem::directory_iterator(main.parent_path())) {
            if (f.path().filename().string().rfind("playerInfo.dat.unreadable-", 0) == 0) {
                ++setAside;
                EXPECT_EQ(content(f.path()), "garbage");
            }
        }
        // Exactly one copy: the start that could not move the file has not left a second one
        // behind.
        EXPECT_EQ(setAside, 1);
    }
}

TEST_F(GameControlTest, AddedCoinsSaturateAtTheLargestInt32) {
    test::TestEngine e;
    GameControl* gc = Start(e);
    gc->Coins = 2'000'000'000;
    // The true sum of 4,000,000,000 does not fit: the largest value is 2,147,483,647. Wrapping
    // round would give a negative balance, so the sum stops at the limit.
    gc->AddCoins(2'000'000'000);
    EXPECT_EQ(gc->Coins, std::numeric_limits<int32_t>::max());
    // Save() is not called here, so this also shows that AddCoins writes the file itself.
    EXPECT_EQ(ReadBack(gc->SaveFilePath()).Coins, std::numeric_limits<int32_t>::max());
    gc->AddCoins(-5);
    EXPECT_EQ(gc->Coins, std::numeric_limits<int32_t>::max() - 5);
}

TEST_F(GameControlTest, NewGameLeavesFreshProgressAndNoPreferences) {
    test::TestEngine e;
    GameControl* gc = Start(e);
    gc->Coins = 5;
    gc->Save();
    // The second save carries the 5 coins into the backup as well, so neither file holds fresh
    // progress before NewGame().
    gc->Save();
    e->Prefs().SetFloat("volume", 0.2f);
    gc->NewGame();
    EXPECT_FALSE(e->Prefs().HasKey("volume"));
    EXPECT_FALSE(e->Prefs().HasKey("world"));
    EXPECT_FALSE(std::filesystem::exists(gc->BackupFilePath()));
    EXPECT_EQ(ReadBack(gc->SaveFilePath()).Coins, 250);
}

TEST_F(GameControlTest, NewWorldsFromTheTogglesAndTheLevelTenRule) {
    test::TestEngine e;
    GameControl* gc = Start(e);
    gc->worldStates[2].scores[9] = 55;  // world 3's level 10 is done
    SceneObject* toggles = e.GetScene().CreateObject("Toggles");
    class Toggle : public Component {};
    for (int i = 0; i < 5; ++i) {
        SceneObject* t = e.GetScene().CreateObject("T" + std::to_string(i), &toggles->GetTransform());
        // Five children with a component named "Toggle" stand for five worlds. The store has
        // three, so the check has to add two.
        t->AttachComponent(std::make_unique<Toggle>(), "Toggle");
    }
    gc->CheckNewWorlds();
    ASSERT_EQ(gc->worldStates.size(), 5u);
    EXPECT_EQ(gc->activeWorldsCount, 5);
    EXPECT_EQ(gc->worldStates[3].worldNum, 4);
    EXPECT_EQ(gc->worldStates[4].worldNum, 5);
    // Both new worlds looked at world 3, the last one before the call.
    EXPECT_EQ(gc->worldStates[3].scores[0], 1);
    // Had world 5 looked at the newly added world 4, it would have found no score for level 10 and
    // stayed closed.
    EXPECT_EQ(gc->worldStates[4].scores[0], 1);
    EXPECT_EQ(gc->GetWorldState(9), nullptr);
    gc->CheckNewWorlds();
    EXPECT_EQ(gc->worldStates.size(), 5u);
}

TEST_F(GameControlTest, NewWorldsAreSavedWithTheirCountAndAreAddedOnlyOnce) {
    // The count stored before the call: the usual 3, a damaged negative
    // one, and an older file whose count lags behind its list.
    struct Case {
        int32_t storedCount;
        size_t storedWorlds;
    };
    for (const Case c : {Case{3, 3}, Case{-5, 3}, Case{3, 7}}) {
        SCOPED_TRACE(testing::Message() << c.storedCount << " / " << c.storedWorlds);
        test::TestEngine e;
        GameControl* gc = Start(e);
        while (gc->worldStates.size() < c.storedWorlds) gc->AddWorld();
        // Set after the worlds have been added, so the file gets exactly this count whatever
        // adding them did to it.
        gc->activeWorldsCount = c.storedCount;
        gc->Save();
        SceneObject* toggles = e.GetScene().CreateObject("Toggles");
        class Toggle : public Component {};
        for (int i = 0; i < 5; ++i) {
            SceneObject* t = e.GetScene().CreateObject("T" + std::to_string(i), &toggles->GetTransform());
            t->AttachComponent(std::make_unique<Toggle>(), "Toggle");
        }
        // Worlds are added but not removed: 3 stored worlds grow to 5, while 7 stay 7.
        const size_t expected = std::max<size_t>(5, c.storedWorlds);
        // The first start may repair the count and add worlds. The two after it load the result
        // again, so a list that grew at every start would be caught.
        for (int start = 0; start < 3; ++start) {
            e.GetScene().DestroyImmediate(gc->Owner());
            gc = Start(e);
            gc->CheckNewWorlds();
            const nrbf::PlayerData d = ReadBack(gc->SaveFilePath());
            // The count follows the five toggles and not the list, so it is 5 even when seven
            // worlds are stored.
            EXPECT_EQ(d.activeWorldsCount, 5) << "start " << start;
            ASSERT_EQ(d.worldStatesList.size(), expected) << "start " << start;
            for (size_t i = 0; i < expected; ++i) EXPECT_EQ(d.worldStatesList[i].worldNum, static_cast<int32_t>(i + 1));
        }
    }
}

TEST_F(GameControlTest, NextLevelAfterLoadingTheMenuOpensTheLoadout) {
    test::TestEngine e;
    struct Menu : Component, IMainMenu {
        int level = 0, opened = 0;
        void SetLevelNameToLoad(int32_t l) override { level = l; }
        void OpenInventory() override { ++opened; }

    protected:
        // The menu makes itself available under its interface on creation, so it can be reached
        // without its concrete type, which exists only in this test.
        void OnCreate() override { Published<IMainMenu>::Set(this); }
    };
    e->Scenes().RegisterBuilder("Start", [](Scene& s) {
        s.CreateObject("Menu")->AddComponent<Menu>();
        return std::string();
    });
    GameControl* gc = Start(e);
    // Loading a scene would otherwise remove the store together with the old scene's objects, and
    // its request for the next level with it.
    e.GetScene().MarkPersistent(gc->Owner());
    gc->activeLevel = 3;
    gc->PlayNextLevel = true;
    ASSERT_EQ(e->LoadScene("Start"), "");
    auto* menu = e.GetScene().FindObjectOfType<Menu>();
    // Level 3 was the active one, so the menu is told to load 3 + 1 = 4.
    EXPECT_EQ(menu->level, 4);
    EXPECT_EQ(menu->opened, 1);
    // The request is used up, so a later visit to the menu does not open the loadout again.
    EXPECT_FALSE(gc->PlayNextLevel);
}

}  // namespace
}  // namespace bt
