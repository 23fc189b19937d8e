#pragma once
// The win screen: counts the level score up and offers to double it by
// watching a rewarded ad. While it exists it is the screen the ad
// controller's double-score reward reaches (Published<IDoubleScoreScreen>).

#include <cstdint>

#include "ads/AdManager.h"
#include "ui/GameOverScreen.h"

namespace bt {

class WinScreen : public GameOverScreen, public IDoubleScoreScreen {
public:
    static void Reflect(Fields<WinScreen>& f);

    // The level score when the screen opened.
    int32_t m_finalScore = 0;
    Handle<SceneObject> DoubleScoreButton;

    // Replaces the end screen's Initialize: the continue button is not looked
    // at and the score label is written by the count-up only.
    void Initialize() override;
    // Counts the label from currentOnDisplay up to finalScore (beside any
    // count-up still running).
    void AddScore(int32_t finalScore, int32_t currentOnDisplay) override;
    void HideDoubleScoreButton() override;
    // The double-score button: asks the ad controller for a rewarded video
    // whose reward doubles the score.
    void DoubleScore();
    // The next-level button, forwarded to the level controller (once per
    // showing, like GoToMainMenu).
    void PlayNextLevel();

    // One step per frame, whatever the time scale: +50 until the final value
    // is reached, then the final value exactly.
    Routine FinalScoreCountdownCO(int32_t _finalScore, int32_t _currentOnDisplay);

protected:
    void OnCreate() override;
    void OnDestroyed() override;
};

}  // namespace bt
