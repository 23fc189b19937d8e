/*
 * Shows the final score as a running count and passes the two button presses on to the ad and
 * level controllers. Initialize starts a count from zero; AddScore starts another from the value
 * it is given. DoubleScore only files the request, and the screen is published as
 * IDoubleScoreScreen so that the reward can reach it later.
 */
#include "ui/WinScreen.h"

#include "ads/events/CustomEventsManager.h"
#include "core/GameManager.h"
#include "core/ScoreManager.h"
#include "core/Statics.h"
#include "host/Published.h"

namespace bt {

void WinScreen::Reflect(Fields<WinScreen>& f) {
    ReflectScreen(f, false);
    f.Field("DoubleScoreButton", &WinScreen::DoubleScoreButton).Required();
    f.Operation("DoubleScore", &WinScreen::DoubleScore).Operation("PlayNextLevel", &WinScreen::PlayNextLevel);
}

void WinScreen::OnCreate() {
    GameOverScreen::OnCreate();
    Published<IDoubleScoreScreen>::Set(this);
}

void WinScreen::OnDestroyed() {
    Published<IDoubleScoreScreen>::Clear(this);
}

void WinScreen::Initialize() {
    m_finalScore = ScoreManager::Instance ? ScoreManager::Instance->GetScore() : 0;
    StartRoutine(FinalScoreCountdownCO(m_finalScore, 0));
    CustomEventsManager::CanDoublePoints();
}

void WinScreen::AddScore(int32_t finalScore, int32_t currentOnDisplay) {
    StartRoutine(FinalScoreCountdownCO(finalScore, currentOnDisplay));
}

void WinScreen::HideDoubleScoreButton() {
    if (DoubleScoreButton) DoubleScoreButton->SetActive(false);
}

void WinScreen::DoubleScore() {
    ScoreManager* score = ScoreManager::Instance.Get();
    if (score == nullptr) return;
    CustomEventsManager::DoubledPoints();
    if (AdManager* ads = AdManager::manager.Get()) {
        // Amount and reward type are set before the video is asked for, so they are in place when
        // the reward is paid.
        ads->coinsToAdd = score->GetScore();
        ads->rewardType = REWARD_TYPE::DOUBLESCORE;
        ads->WatchRewardedVideoAd();
    }
}

void WinScreen::PlayNextLevel() {
    if (GameManager* gm = GameManager::Instance.Get()) gm->PlayNextLevel();
}

Routine WinScreen::FinalScoreCountdownCO(int32_t _finalScore, int32_t _currentOnDisplay) {
    // 64 bits, so a final score near the top of int32 cannot wrap the step.
    int64_t shown = _currentOnDisplay;
    // From 0 to 120 the label reads 50, 100, 150 on successive frames and then 120, so the last
    // step may overshoot for one frame. A start at or above the final score skips the loop and
    // shows the final score at once.
    while (shown < _finalScore) {
        shown += 50;
        ShowScore(shown);
        co_await WaitFrame{};
    }
    ShowScore(_finalScore);
}

}  // namespace bt
