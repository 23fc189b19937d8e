// The level score.

#include <gtest/gtest.h>

#include "core/ScoreManager.h"
#include "host/Scene.h"
#include "host/TestEngine.h"

namespace bt {
namespace {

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
    score->AddScore(-20);
    EXPECT_EQ(score->GetScore(), -5);
    EXPECT_EQ(text->text, "-5");
    score->AddScore(12);
    score->DoubleScore();
    EXPECT_EQ(score->GetScore(), 14);
    EXPECT_TRUE(score->m_WasScoreDoubled);
    EXPECT_EQ(text->text, "7");  // not refreshed by doubling
    score->UpdateScore();
    EXPECT_EQ(text->text, "14");
}

}  // namespace
}  // namespace bt
