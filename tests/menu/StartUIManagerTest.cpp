// The main menu's controller: the list of open panels with top and side
// panels, the coin counter, the chosen level, quitting, and the next-level
// path that the progress store takes through it.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "ads/AdManager.h"
#include "host/Engine.h"
#include "menu/MenuFixture.h"

namespace bt {
namespace {

using MenuTest = test::MenuFixture;
using Panels = std::vector<PanelAnimator*>;

TEST_F(MenuTest, OpeningListsAPanelOnceAndGivesTheAdsTheirChanceOnlyWhenNewlyListed) {
    menu->OpenPanel(a);
    EXPECT_TRUE(a->IsOpen());
    EXPECT_EQ(LastMenuSound(), "open sound");
    EXPECT_EQ(Listed(), Panels({a}));
    EXPECT_EQ(ads->videoChances, 1);
    EXPECT_EQ(ads->bannerChances, 1);

    // Already last: shown again, not listed twice, no ad chance.
    a->Close();
    menu->OpenPanel(a);
    EXPECT_TRUE(a->IsOpen());
    EXPECT_EQ(Listed(), Panels({a}));
    EXPECT_EQ(ads->videoChances, 1);
    EXPECT_EQ(ads->bannerChances, 1);

    // Again after another one: listed twice; closing removes the first only.
    menu->OpenPanel(b);
    menu->OpenPanel(a);
    EXPECT_EQ(Listed(), Panels({a, b, a}));
    EXPECT_EQ(ads->videoChances, 3);
    menu->ClosePanel(a);
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(LastMenuSound(), "close sound");
    EXPECT_EQ(Listed(), Panels({b, a}));

    // An unlisted panel only closes.
    options->Open();
    menu->ClosePanel(options);
    EXPECT_FALSE(options->IsOpen());
    EXPECT_EQ(Listed(), Panels({b, a}));

    menu->CLoseAllPanels();
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(a->IsOpen());
    EXPECT_FALSE(b->IsOpen());
}

TEST_F(MenuTest, ATopPanelHidesTheSidePanelsWhichComeBackWhenItCloses) {
    menu->OpenPanel(a);
    menu->OpenPanel(options);
    menu->OpenPanel(b);
    menu->CLoseAllForTopPanel();
    EXPECT_EQ(Listed(), Panels({a, b}));
    EXPECT_FALSE(a->IsOpen());
    EXPECT_FALSE(options->IsOpen());
    EXPECT_FALSE(b->IsOpen());
    menu->OpenSideAfterTopClosed();
    EXPECT_TRUE(a->IsOpen());
    EXPECT_TRUE(b->IsOpen());
    EXPECT_FALSE(options->IsOpen());

    // Each way of opening a top panel leaves the side panels listed, hidden,
    // and the top panel last.
    struct Case {
        const char* name;
        std::function<void()> open;
        PanelAnimator* top;
    };
    const std::vector<Case> cases = {
        {"options", [&] { menu->OpenTopWitchMemory(options); }, options},
        {"coins shop", [&] { menu->OpenCoinsShop(); }, coinsShop},
        {"close", [&] { menu->OpenTopWitchMemory(close); }, close},
    };
    for (const Case& c : cases) {
        menu->OpenTopWitchMemory(coinsShop);  // another top panel was open before
        c.open();
        EXPECT_EQ(Listed(), Panels({a, b, c.top})) << c.name;
        EXPECT_TRUE(c.top->IsOpen()) << c.name;
        EXPECT_FALSE(a->IsOpen()) << c.name;
        EXPECT_FALSE(b->IsOpen()) << c.name;
        // The back action closes the top panel; the side panels come back.
        menu->CloseActivePanel();
        menu->OpenSideAfterTopClosed();
        EXPECT_EQ(Listed(), Panels({a, b})) << c.name;
        EXPECT_FALSE(c.top->IsOpen()) << c.name;
        EXPECT_TRUE(a->IsOpen() && b->IsOpen()) << c.name;
    }
}

// The home row's buttons show exactly while no panel is listed, so a panel
// never draws over them, and they come back when the last panel goes.
TEST_F(MenuTest, TheHomeRowShowsOnlyWhileNoPanelIsListed) {
    PanelAnimator* home = Panel("Home");
    home->SetBool("Open_b", true);
    menu->m_homeAnimator = home;
    menu->OpenPanel(a);
    EXPECT_FALSE(home->IsOpen());
    menu->OpenTopWitchMemory(options);  // a top panel over a side panel
    EXPECT_FALSE(home->IsOpen());
    menu->ClosePanel(options);
    EXPECT_FALSE(home->IsOpen());  // the side panel is still listed
    menu->ClosePanel(a);
    EXPECT_TRUE(home->IsOpen());
    menu->OpenPanel(b);
    menu->CLoseAllPanels();
    EXPECT_TRUE(home->IsOpen());
}

// Esc goes one panel back: a top panel closes and the side panels it hid
// come back; the last side panel closes too, back to the home row.
TEST_F(MenuTest, EscGoesOnePanelBackDownToTheHomeRow) {
    menu->OpenPanel(a);
    menu->OpenPanel(b);
    menu->OpenTopWitchMemory(options);
    menu->Back();
    EXPECT_EQ(Listed(), Panels({a, b}));
    EXPECT_FALSE(options->IsOpen());
    EXPECT_TRUE(a->IsOpen() && b->IsOpen());
    menu->Back();
    EXPECT_EQ(Listed(), Panels({a}));
    EXPECT_FALSE(b->IsOpen());
    menu->Back();
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(a->IsOpen());
    menu->Back();  // nothing left to close
    EXPECT_TRUE(Listed().empty());

    // The loadout hides the others as a top panel does.
    menu->OpenPanel(a);
    menu->OpenInventory();
    EXPECT_FALSE(a->IsOpen());
    menu->Back();
    EXPECT_EQ(Listed(), Panels({a}));
    EXPECT_TRUE(a->IsOpen());
    EXPECT_FALSE(loadoutAnim->IsOpen());
}

TEST_F(MenuTest, TheBackActionNeverClosesTheFirstPanel) {
    menu->CloseActivePanel();  // nothing listed
    menu->OpenPanel(a);
    menu->CloseActivePanel();
    EXPECT_TRUE(a->IsOpen());
    EXPECT_EQ(Listed(), Panels({a}));
    menu->OpenPanel(b);
    menu->CloseActivePanel();
    EXPECT_FALSE(b->IsOpen());
    EXPECT_EQ(Listed(), Panels({a}));
    // Nothing listed: preparing for a top panel changes nothing.
    menu->CLoseAllPanels();
    b->Open();
    menu->CLoseAllForTopPanel();
    EXPECT_TRUE(b->IsOpen());
}

TEST_F(MenuTest, TheLoadoutOpensAsATopPanelWouldAndFillsItsLists) {
    menu->OpenPanel(a);
    menu->OpenPanel(options);
    menu->OpenInventory();
    EXPECT_EQ(Listed(), Panels({a, loadoutAnim}));
    EXPECT_TRUE(loadoutAnim->IsOpen());
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(loadout->initialized, 1);
}

TEST_F(MenuTest, TheMenuStartsAtNormalSpeedShowingTheCoins) {
    EXPECT_EQ(CoinsLabel(), "5000");
    e->Time().SetTimeScale(1e-6f);
    menu->Initialize();
    EXPECT_EQ(e->Time().TimeScale(), 1.0f);
}

TEST_F(MenuTest, ChoosingALevelNamesItsSceneWithoutLoadingIt) {
    gc->activeWorldName = "Harbor";
    menu->SetLevelNameToLoad(10);
    EXPECT_EQ(menu->m_levelToLoad, "Harbor 10");
    EXPECT_EQ(gc->activeLevel, 10);
    menu->SetLevelNameToLoad(3);
    EXPECT_EQ(menu->m_levelToLoad, "Harbor 3");
    e.Frames(5);
    EXPECT_EQ(e.GetScene().Find("Menu"), menu->Owner());  // still the same scene
}

// Shown label values, each with the game time at which it first appeared.
std::vector<std::pair<int, double>> RunCounter(test::TestEngine& e, const std::function<std::string()>& label,
                                               int frames) {
    std::vector<std::pair<int, double>> shown;
    auto note = [&] {
        const int v = std::stoi(label());
        if (shown.empty() || shown.back().first != v) shown.emplace_back(v, e->Time().Time());
    };
    note();
    for (int i = 0; i < frames; ++i) {
        e.Frames(1);
        note();
    }
    return shown;
}

TEST_F(MenuTest, SpendingTwoThousandCountsDownInTwentyStepsOverOneSecond) {
    menu->SetCoinsText(2000, true);
    gc->Coins -= 2000;  // the caller pays after starting the counter
    const auto shown = RunCounter(
        e, [&] { return CoinsLabel(); }, 120);
    ASSERT_EQ(shown.size(), 20u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, 4900 - 100 * static_cast<int>(i)) << i;
        if (i > 0) {
            const double gap = shown[i].second - shown[i - 1].second;
            EXPECT_GE(gap, 0.05 - 1e-4) << i;
            EXPECT_LE(gap, 0.05 + 1.0 / 60 + 1e-4) << i;
        }
    }
}

TEST_F(MenuTest, TheCounterEndsExactlyOnTheNewTotalForAnyAmount) {
    struct Case {
        int32_t amount;
        bool take;
        int32_t expectedEnd;
        size_t expectedSteps;
    };
    const Case cases[] = {
        {7, false, 5007, 7},                           // below 20: one coin a step
        {19, true, 4981, 19},   {30, true, 4970, 30},  // a twentieth is 1
        {45, false, 5045, 23},                         // steps of 2, the last one short
        {2010, true, 2990, 21},                        // twenty steps of 100 and a short one of 10
        {1, false, 5001, 1},
    };
    for (const Case& c : cases) {
        menu->StopAllRoutines();
        gc->Coins = 5000;
        menu->m_coinsText->text = "5000";
        menu->SetCoinsText(c.amount, c.take);
        const auto shown = RunCounter(
            e, [&] { return CoinsLabel(); }, 240);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().first, c.expectedEnd) << c.amount;
        EXPECT_EQ(shown.size(), c.expectedSteps) << c.amount;  // the first step shows at once
        for (size_t i = 0; i < shown.size(); ++i) {
            const bool onTheWay = c.take ? shown[i].first >= c.expectedEnd : shown[i].first <= c.expectedEnd;
            EXPECT_TRUE(onTheWay) << c.amount << " passed the total at " << shown[i].first;
        }
    }
}

TEST_F(MenuTest, NothingToCountLeavesTheLabel) {
    menu->SetCoinsText(0, true);
    menu->SetCoinsText(-40, false);
    const auto shown = RunCounter(
        e, [&] { return CoinsLabel(); }, 10);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(CoinsLabel(), "5000");
}

TEST_F(MenuTest, QuitWhileTheAdWindowIsOpenGivesTheAdsTheirChanceAndStays) {
    SceneObject* o = e.GetScene().CreateObject("AdManager");
    o->SetActive(false);
    AdManager* adManager = o->AddComponent<AdManager>();
    o->SetActive(true);
    adManager->OkOpen = true;
    menu->Quit();
    EXPECT_FALSE(e->QuitRequested());
    EXPECT_FALSE(adManager->OkOpen);  // the video chance clears the flag
    menu->Quit();
    EXPECT_TRUE(e->QuitRequested());
    EXPECT_EQ(LastMenuSound(), "close sound");
}

TEST_F(MenuTest, TheLevelAfterTheLastOfAWorldIsTheNextWorldsFirstWhenItIsOpen) {
    struct Case {
        const char* name;
        int32_t world, level;
        bool lastLevelDone;
        // Expected: the loadout opens for this scene, or the world select opens.
        const char* scene;
        int32_t activeWorld, activeLevel;
    };
    const Case cases[] = {
        {"within a world", 1, 3, false, "Downtown 4", 1, 4},
        {"level 9 to 10", 2, 9, false, "Harbor 10", 2, 10},
        {"world 1 done: on to world 2", 1, 10, true, "Harbor 1", 2, 1},
        {"world 2 done: on to world 3", 2, 10, true, "Suburb 1", 3, 1},
        {"world 1 level 10 not stored: world select", 1, 10, false, nullptr, 1, 10},
        {"the last world: world select", 3, 10, true, nullptr, 3, 10},
    };
    for (const Case& c : cases) {
        menu->CLoseAllPanels();
        loadout->initialized = 0;
        menu->m_levelToLoad.clear();
        for (auto& w : gc->worldStates) w.scores.fill(0);
        gc->activeWorld = c.world;
        gc->activeWorldName = WORLD_NAMES[c.world - 1];
        gc->activeLevel = c.level;
        if (c.lastLevelDone) gc->worldStates[static_cast<size_t>(c.world - 1)].scores[9] = 300;
        gc->PlayNextLevel = true;
        gc->SetNextLevel();
        EXPECT_FALSE(gc->PlayNextLevel) << c.name;
        EXPECT_EQ(gc->activeWorld, c.activeWorld) << c.name;
        EXPECT_EQ(gc->activeLevel, c.activeLevel) << c.name;
        if (c.scene != nullptr) {
            EXPECT_EQ(menu->m_levelToLoad, c.scene) << c.name;
            EXPECT_EQ(loadout->initialized, 1) << c.name;
            EXPECT_EQ(Listed(), Panels({loadoutAnim})) << c.name;
        } else {
            EXPECT_EQ(menu->m_levelToLoad, "") << c.name;
            EXPECT_EQ(loadout->initialized, 0) << c.name;
            EXPECT_EQ(Listed(), Panels({worldSelect})) << c.name;
            EXPECT_TRUE(worldSelect->IsOpen()) << c.name;
        }
    }
}

}  // namespace
}  // namespace bt
