// The world select: level buttons from the best scores, the active world,
// and a level button's choice.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "menu/MenuFixture.h"

namespace bt {
namespace {

using WorldSelectTest = test::MenuFixture;

// The size is asserted first because the loops below index ten entries without a check. Level
// numbers count from 1, so entry 0 holds level 1 and entry 9 holds level 10.
TEST_F(WorldSelectTest, EachWorldListsItsTenButtonsInOrder) {
    for (WorldSelectPanel* w : worlds) {
        ASSERT_EQ(w->m_levelButtonsList.size(), 10u);
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(w->m_levelButtonsList[i]->m_levelNumber, static_cast<int32_t>(i + 1));
    }
    // The button finds its labels in its own tree: title first, number second.
    LevelButton* first = worlds[0]->m_levelButtonsList[0].Get();
    EXPECT_EQ(first->m_titleText->Owner()->Name(), "Title");
    EXPECT_EQ(first->m_numberText->Owner()->Name(), "Number");
    EXPECT_NE(first->m_button.Get(), nullptr);
}

TEST_F(WorldSelectTest, ButtonStatesFollowTheBestScores) {
    // 'A' again (completed), 'S' select, 'L' locked, one letter per level.
    struct Case {
        std::array<int32_t, 10> scores;
        const char* states;
    };
    // A level with a score reads as completed. One without is selectable if it is level 1 or if
    // the level before it has a score, and locked otherwise. In the fifth row level 2 opens
    // through level 1's 5, levels 3 to 9 stay locked, and level 10 shows its own 7 although level
    // 9 has none.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "SLLLLLLLLL"},
        {{120, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "ASLLLLLLLL"},
        {{0, 50, 0, 0, 0, 0, 0, 0, 0, 0}, "SASLLLLLLL"},
        {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, "AAAAAAAAAA"},
        {{5, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "ASLLLLLLLA"},
        {{5, 5, 5, 5, 5, 5, 5, 5, 5, 0}, "AAAAAAAAAS"},
    };
    WorldSelectPanel* harbor = worlds[1];
    for (const Case& c : cases) {
        // The same ten buttons serve every case, so each call has to overwrite what the last one
        // set: level 9 is completed in the fourth row and locked again in the fifth.
        gc->worldStates[1].scores = c.scores;
        harbor->InitializeLeftPanel();
        for (size_t i = 0; i < 10; ++i) {
            const LevelButton* b = harbor->m_levelButtonsList[i].Get();
            const char want = c.states[i];
            const std::string title = want == 'A' ? "再来一次" : want == 'S' ? "选择" : "未解锁";
            const glm::vec4 color = want == 'L' ? UNAVAILABLE : AVAILABLE;
            EXPECT_EQ(b->m_titleText->text, title) << c.states << " level " << i + 1;
            EXPECT_EQ(b->m_button->interactable, want != 'L') << c.states << " level " << i + 1;
            EXPECT_EQ(b->m_titleText->color, color) << c.states << " level " << i + 1;
            EXPECT_EQ(b->m_numberText->color, color) << c.states << " level " << i + 1;
            EXPECT_EQ(b->m_numberText->text, std::to_string(i + 1));  // the data's number stays
        }
    }
}

TEST_F(WorldSelectTest, AWorldsButtonReadsItsOwnScoresAndMakesItActive) {
    gc->worldStates[0].scores.fill(0);
    // Level 1's 100 opens Suburb's level 2, while Downtown's zeros keep its level 2 locked, so a
    // panel reading the wrong world's scores would show the wrong title.
    gc->worldStates[2].scores = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    worlds[2]->InitializeLeftPanel();
    EXPECT_EQ(gc->activeWorld, 3);
    EXPECT_EQ(gc->activeWorldName, "Suburb");
    EXPECT_EQ(worlds[2]->m_levelButtonsList[1]->m_titleText->text, "选择");
    // Even with all but the first level locked.
    worlds[0]->InitializeLeftPanel();
    EXPECT_EQ(gc->activeWorld, 1);
    EXPECT_EQ(gc->activeWorldName, "Downtown");
    EXPECT_EQ(worlds[0]->m_levelButtonsList[1]->m_titleText->text, "未解锁");
    // Suburb's buttons keep what they were given.
    EXPECT_EQ(worlds[2]->m_levelButtonsList[1]->m_titleText->text, "选择");
}

TEST_F(WorldSelectTest, ALevelButtonChoosesItsLevelOfTheActiveWorld) {
    // The scene name is made from the active world, so Harbor's panel has to be initialized before
    // a button is pressed. Entry 6 is level 7, which gives "Harbor 7".
    worlds[1]->InitializeLeftPanel();
    worlds[1]->m_levelButtonsList[6]->PlayLevel();
    EXPECT_EQ(menu->m_levelToLoad, "Harbor 7");
    EXPECT_EQ(gc->activeLevel, 7);
    worlds[1]->m_levelButtonsList[9]->PlayLevel();
    EXPECT_EQ(menu->m_levelToLoad, "Harbor 10");
}

}  // namespace
}  // namespace bt
