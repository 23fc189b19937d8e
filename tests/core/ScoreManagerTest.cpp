// The level score.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/ScoreManager.h"
#include "host/Scene.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

// Checks the score's arithmetic and the label that shows it. AddCoin and AddScore write the new
// score to the Text component at once, while DoubleScore changes the number only and needs
// UpdateScore to show it. ScoreManager is a singleton, so it is reset before a test creates its
// own, and a frame must run after the label is assigned.
TEST(ScoreManagerTest, CoinsScoresAndDoubling) {
    test::TestEngine e;
    ScoreManager::Instance.Reset();
    SceneObject* label = e.GetScene().CreateObject("Label");
    auto* text = label->AddComponent<Text>();
    auto* score = e.GetScene().CreateObject("Score")->AddComponent<ScoreManager>();
    score->m_scoreText = text;
    e.Frames(1);
    EXPECT_EQ(text->text, "0");
    score->AddCoin(5);
    score->AddCoin(10);
    EXPECT_EQ(text->text, "15");
    // The score may go below zero: 15 - 20 = -5, with no clamping at 0.
    score->AddScore(-20);
    EXPECT_EQ(score->GetScore(), -5);
    EXPECT_EQ(text->text, "-5");
    score->AddScore(12);
    // The sum before this is -5 + 12 = 7, so doubling gives 14.
    score->DoubleScore();
    EXPECT_EQ(score->GetScore(), 14);
    EXPECT_TRUE(score->m_WasScoreDoubled);
    EXPECT_EQ(text->text, "7");  // not refreshed by doubling
    score->UpdateScore();
    EXPECT_EQ(text->text, "14");
}

// Results beyond the int32 range stop at the nearest limit. MAX is odd, so MAX / 2 rounds down and
// doubling it gives MAX - 1, the one case that must come out unclamped.
TEST(ScoreManagerTest, ScoreSaturatesAtTheInt32LimitsInsteadOfWrapping) {
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
    constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* what;
        int32_t start;
        std::function<void(ScoreManager&)> op;
        int32_t expected;
    };
    const Case cases[] = {
        {"coin past the top", MAX - 3, [](ScoreManager& s) { s.AddCoin(10); }, MAX},
        {"score past the top", 2'000'000'000, [](ScoreManager& s) { s.AddScore(2'000'000'000); }, MAX},
        {"cost past the bottom", -2'000'000'000, [](ScoreManager& s) { s.AddScore(-2'000'000'000); }, MIN},
        {"doubling past the top", 1'500'000'000, [](ScoreManager& s) { s.DoubleScore(); }, MAX},
        {"doubling a large debt", -1'500'000'000, [](ScoreManager& s) { s.DoubleScore(); }, MIN},
        {"doubling just below the top", MAX / 2, [](ScoreManager& s) { s.DoubleScore(); }, MAX - 1},
    };
    for (const Case& c : cases) {
        test::TestEngine e;
        // Each case builds a new engine and manager, so an earlier clamped score cannot carry
        // over.
        ScoreManager::Instance.Reset();
        auto* text = e.GetScene().CreateObject("Label")->AddComponent<Text>();
        auto* score = e.GetScene().CreateObject("Score")->AddComponent<ScoreManager>();
        score->m_scoreText = text;
        e.Frames(1);
        // The score starts at 0, so adding the start value sets it exactly.
        score->AddScore(c.start);
        c.op(*score);
        EXPECT_EQ(score->GetScore(), c.expected) << c.what;
        // Needed for the doubling cases, whose label would otherwise still show the start value.
        score->UpdateScore();
        EXPECT_EQ(text->text, std::to_string(c.expected)) << c.what;
    }
}

}  // namespace
}  // namespace bt
