// The shipped "Start" scene: it builds with every link, and its buttons are
// wired to the menu: worlds, levels, loadout, top panels and back buttons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameSetup.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/ui/Button.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/Slider.h"
#include "host/ui/Text.h"
#include "host/ui/Toggle.h"
#include "host/world/WorldSetup.h"
#include "menu/StartUIManager.h"
#include "progress/GameControl.h"

namespace bt {
namespace {

// Runs a headless engine on the project's own data and drives the menu by object paths, so a
// renamed or unlinked object makes a test fail with its path.
class StartSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions o;
        o.headless = true;
        // Data and configuration go to a temporary directory, so each test starts with no saved
        // progress or preferences; only the assets come from the source tree.
        o.dataDir = dir.Path() / "data";
        o.configDir = dir.Path() / "config";
        o.assetDir = Path(BT_SOURCE_DIR) / "data";
        o.seed = 1;
        engine = std::make_unique<Engine>(o);
        // The steps build on one another. A mismatch prints the returned text and ends SetUp
        // before the next step runs.
        ASSERT_EQ(LoadGameData(*engine), "");
        ASSERT_EQ(CreateWorldSystems(*engine, world), "");
        ASSERT_EQ(engine->LoadScene("Start"), "");
        Frames(2);
        menu = StartUIManager::Instance.Get();
        ASSERT_NE(menu, nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    // The ASSERT macros need a function returning void, so a missing path is recorded as a failure
    // and null is returned, which Press and Open check.
    SceneObject* At(const std::string& path) {
        SceneObject* o = engine->GetScene().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // A failed ASSERT leaves only this helper, and the test itself carries on with its next line.
    void Press(const std::string& path) {
        SceneObject* o = At(path);
        ASSERT_NE(o, nullptr);
        Button* b = o->GetComponent<Button>();
        ASSERT_NE(b, nullptr) << path;
        b->Press();
        Frames(20);  // the panels play in and out
    }
    // An object without an animator counts as not open, while a missing object is also reported by
    // At.
    bool Open(const std::string& path) {
        SceneObject* o = At(path);
        PanelAnimator* p = o != nullptr ? o->GetComponent<PanelAnimator>() : nullptr;
        return p != nullptr && p->IsOpen();
    }

    // Members are destroyed in reverse order, so the directory outlives the engine that uses it.
    test::TempDir dir;
    std::unique_ptr<Engine> engine;
    WorldSystems world;
    // Belongs to the "Start" scene, so the tests do not touch it once a level has opened.
    StartUIManager* menu = nullptr;
};

TEST_F(StartSceneTest, FromTheWorldsToTheLoadout) {
    GameControl* gc = GameControl::Instance.Get();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(menu->m_coinsText->text, std::to_string(gc->Coins));
    ASSERT_EQ(menu->m_worlds.size(), 3u);

    Press("Canvas/Home/StartGameButton");
    EXPECT_TRUE(Open("Canvas/Worlds"));
    Press("Canvas/Worlds/Cards/Harbor");
    // World numbers start at 1, which makes Harbor, the second world, number 2.
    EXPECT_EQ(gc->activeWorld, 2);
    EXPECT_EQ(gc->activeWorldName, "Harbor");
    EXPECT_TRUE(Open("Canvas/Levels Harbor"));
    EXPECT_FALSE(Open("Canvas/Levels Downtown"));
    // The titles mean "select" and "not unlocked": for a fresh player Harbor's level 1 can be
    // chosen, while level 2 is shown but cannot be pressed.
    EXPECT_EQ(At("Canvas/Levels Harbor/Content/Level 1/Title")->GetComponent<Text>()->text, "选择");
    EXPECT_EQ(At("Canvas/Levels Harbor/Content/Level 2/Title")->GetComponent<Text>()->text, "未解锁");
    EXPECT_FALSE(At("Canvas/Levels Harbor/Content/Level 2")->GetComponent<Button>()->interactable);

    // The back button of the level list returns to the worlds.
    Press("Canvas/Levels Harbor/Header/Back");
    EXPECT_FALSE(Open("Canvas/Levels Harbor"));
    EXPECT_TRUE(Open("Canvas/Worlds"));

    Press("Canvas/Worlds/Cards/Suburb");
    Press("Canvas/Levels Suburb/Content/Level 1");
    // The scene name is the world name, a space and the level number, so level 1 of Suburb gives
    // "Suburb 1".
    EXPECT_EQ(menu->m_levelToLoad, "Suburb 1");
    EXPECT_TRUE(Open("Canvas/Loadout"));
    EXPECT_FALSE(Open("Canvas/Worlds"));
    // The panel opened last stands at the end of the list.
    EXPECT_EQ(menu->m_animList.back().Get(), At("Canvas/Loadout")->GetComponent<PanelAnimator>());
}

TEST_F(StartSceneTest, TopPanelsHideTheSidePanelsAndGiveThemBack) {
    // Opens a side panel first, so there is something for the top panels to hide and give back.
    Press("Canvas/Home/ShopButton");
    EXPECT_TRUE(Open("Canvas/ShopPages"));
    struct Case {
        const char* opener;
        const char* panel;
        const char* closer;
    };
    const Case cases[] = {
        {"Canvas/TopBar/SettingsButton", "Canvas/Options", "Canvas/Options/Window/Done"},
        {"Canvas/TopBar/CoinsShopButton", "Canvas/CoinsShop", "Canvas/CoinsShop/Window/Done"},
        {"Canvas/TopBar/QuitButton", "Canvas/Close", "Canvas/Close/Window/Cancel"},
    };
    // Closing a top panel brings the shop pages back, so each round starts from the same state as
    // the first.
    for (const Case& c : cases) {
        Press(c.opener);
        EXPECT_TRUE(Open(c.panel)) << c.panel;
        EXPECT_FALSE(Open("Canvas/ShopPages")) << c.panel;
        Press(c.closer);
        EXPECT_FALSE(Open(c.panel)) << c.panel;
        EXPECT_TRUE(Open("Canvas/ShopPages")) << c.panel;
    }
    Press("Canvas/ShopPages/Header/Back");
    EXPECT_FALSE(Open("Canvas/ShopPages"));
    // Top panels must leave no entry behind: with the shop closed, the list is empty.
    EXPECT_TRUE(menu->m_animList.empty());

    // The options' widgets are wired to the options.
    At("Canvas/Options/Window/Music")->GetComponent<Toggle>()->SetIsOn(false);
    // The toggle stores its value at once, with no need to close the panel; 99 would mean nothing
    // was stored.
    EXPECT_EQ(engine->Prefs().GetFloat("music", 99.0f), -80.0f);
    At("Canvas/Options/Window/Volume")->GetComponent<Slider>()->SetValue(-10.0f);
    EXPECT_EQ(engine->Prefs().GetFloat("volume", 99.0f), -10.0f);

    // Quit from the close panel ends the run (the ad window is not open).
    Press("Canvas/TopBar/QuitButton");
    Press("Canvas/Close/Window/QuitConfirm");
    // Quitting only raises a request. The frames are run by the test, which therefore goes on and
    // can read the flag.
    EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(StartSceneTest, TheLoadingScreenShowsItsBarUntilTheLevelOpens) {
    SceneObject* loading = At("Canvas/Loading");
    EXPECT_FALSE(loading->ActiveSelf());
    // Sets the world directly instead of pressing its card; together with level 1 this selects
    // "Downtown 1".
    GameControl::Instance->activeWorldName = "Downtown";
    menu->SetLevelNameToLoad(1);
    menu->OpenActiveScene();
    // Checks the whole chain of parents, since a screen under an inactive parent would not be
    // visible.
    EXPECT_TRUE(loading->ActiveInHierarchy());
    Frames(10);
    const std::string pct = At("Canvas/Loading/Percent")->GetComponent<Text>()->text;
    // After ten frames the figure must have moved off zero while the "Start" scene, which holds
    // the label, is still there.
    EXPECT_NE(pct, "0%");
    EXPECT_EQ(pct.back(), '%');
    // Loading takes no fixed number of frames, so this stops as soon as the scene changes and
    // gives up after 600. The check below then fails if the level never opened.
    for (int i = 0; i < 600 && engine->GetScene().Name() == "Start"; ++i) Frames(1);
    EXPECT_EQ(engine->GetScene().Name(), "Downtown 1");
}

TEST_F(StartSceneTest, AFreshPlayerReachesTheFirstLevelThroughTheMenu) {
    // Unlike the loading test, this one sets no state directly; world and level are chosen by
    // button presses alone.
    Press("Canvas/Home/StartGameButton");
    Press("Canvas/Worlds/Cards/Downtown");
    Press("Canvas/Levels Downtown/Content/Level 1");
    // A fresh player owns the pistol alone: the loadout starts the level at once.
    for (int i = 0; i < 600 && engine->GetScene().Name() == "Start"; ++i) Frames(1);
    EXPECT_EQ(engine->GetScene().Name(), "Downtown 1");
    // The persistent singletons came along; the level's copies removed themselves.
    EXPECT_NE(GameControl::Instance.Get(), nullptr);
    std::vector<GameControl*> stores;
    engine->GetScene().FindObjectsOfType<GameControl>(stores, true);
    // A valid Instance alone would not rule out a second store from the level scene, so the
    // objects are counted too.
    EXPECT_EQ(stores.size(), 1u);
}

}  // namespace
}  // namespace bt
