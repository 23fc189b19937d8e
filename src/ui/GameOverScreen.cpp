/*
 * Runs the end screen and its paid continue. Initialize shows the score and decides whether the
 * continue is offered, ContinueGame opens the popup with the price, and ApplyContinuGame takes the
 * price and has the level controller resume. Playing out has two steps: CloseScreen only fires the
 * animator trigger, and Deactivate switches the objects off afterwards.
 */
#include "ui/GameOverScreen.h"

#include <string>

#include "ads/events/CustomEventsManager.h"
#include "core/GameManager.h"
#include "core/ScoreManager.h"
#include "host/Log.h"
#include "progress/GameControl.h"

namespace bt {

void GameOverScreen::OnCreate() {
    m_anim = GetComponent<PanelAnimator>();
    if (!m_anim) Log::Error("end screen '" + Owner()->Name() + "' has no PanelAnimator: it cannot play out");
}

void GameOverScreen::ShowScore(int64_t score) {
    if (m_finalScoreText) m_finalScoreText->text = std::to_string(score);
}

void GameOverScreen::Initialize() {
    const int64_t score = ScoreManager::Instance ? ScoreManager::Instance->GetScore() : 0;
    const int64_t coins = GameControl::Instance ? GameControl::Instance->Coins : 0;
    // Sums in 64 bits: a score and coins near the top of int32 must not wrap
    // into "cannot pay".
    if (score + coins < m_continueCost && m_continueButton) m_continueButton->SetActive(false);
    ShowScore(score);
}

void GameOverScreen::ContinueGame() {
    if (m_continuePopup) m_continuePopup->SetActive(true);
    if (m_continuePriceText) m_continuePriceText->text = std::to_string(m_continueCost) + " 分";
    const int64_t score = ScoreManager::Instance ? ScoreManager::Instance->GetScore() : 0;
    // Coins do not count here, unlike in Initialize. At the default price of 200, a score of 150
    // with 100 coins keeps the continue button but greys out this one.
    if (m_confirmButton) m_confirmButton->interactable = score >= m_continueCost;
}

void GameOverScreen::ApplyContinuGame() {
    ScoreManager* score = ScoreManager::Instance.Get();
    // The score is tested again before anything is changed, so a price it cannot cover leaves
    // score and level as they are.
    if (score == nullptr || score->GetScore() < m_continueCost) return;
    score->AddScore(-m_continueCost);
    if (GameManager* gm = GameManager::Instance.Get()) gm->ContinueGame();
    if (GameControl* gc = GameControl::Instance.Get()) gc->Save();
    CustomEventsManager::BoughtContinueGame();
}

void GameOverScreen::CancelContinue() {
    if (m_continuePopup) m_continuePopup->SetActive(false);
}

void GameOverScreen::CloseScreen() {
    if (m_anim) m_anim->SetTrigger(CLOSE_T);
}

void GameOverScreen::Deactivate() {
    // The popup gets its own switch-off, so it is not still open if the screen is activated again.
    if (m_continuePopup) m_continuePopup->SetActive(false);
    Owner()->SetActive(false);
}

// A second press while the menu loads is refused by the level controller.
void GameOverScreen::GoToMainMenu() {
    if (GameManager* gm = GameManager::Instance.Get()) gm->GoToMainMenu();
}

}  // namespace bt
