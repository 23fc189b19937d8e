/*
 * Closes the pause panel in two ways, back into play or out to the main menu. Both pull the same
 * animator trigger and leave the panel active so that it can play out; Deactivate is a separate
 * operation, called by name, that finally switches it off.
 */
#include "ui/PauseScreen.h"

#include "audio/AudioManager.h"
#include "core/GameManager.h"
#include "core/LevelServices.h"
#include "core/TimeController.h"
#include "host/GameTime.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/SceneObject.h"

namespace bt {

void PauseScreen::Reflect(Fields<PauseScreen>& f) {
    f.Field("m_nextLevelText", &PauseScreen::m_nextLevelText).Required();
    f.Operation("Resume", &PauseScreen::Resume)
        .Operation("Quit", &PauseScreen::Quit)
        .Operation("Deactivate", &PauseScreen::Deactivate);
}

void PauseScreen::OnCreate() {
    m_anim = GetComponent<PanelAnimator>();
    // Logged, not fatal: Resume and Quit test the handle and still do the rest of their work.
    if (!m_anim)
        Log::Error("pause screen '" + Owner()->Name() + "' has no PanelAnimator: it cannot play out");
}

bool PauseScreen::BannerShowing() const {
    return m_nextLevelText && m_nextLevelText->Owner()->ActiveSelf();
}

void PauseScreen::Resume() {
    if (AudioManager::Instance) AudioManager::Instance->PlayMenu("openPanelX", false);
    if (TimeController* tc = TimeController::Instance.Get()) tc->DoSlowDownAndSpeedUp(GameTime::PAUSED_SCALE);
    if (m_anim) m_anim->SetTrigger(CLOSE_T);
    if (BannerShowing()) m_nextLevelText->CloseText();
}

void PauseScreen::Quit() {
    if (m_anim) m_anim->SetTrigger(CLOSE_T);
    if (GameManager* gm = GameManager::Instance.Get()) gm->GoToMainMenu();
    // The two banner ads are asked for only if the next-level banner was up, so the test must come
    // before CloseText.
    if (BannerShowing()) {
        m_nextLevelText->CloseText();
        if (IAdBanners* ads = Published<IAdBanners>::Get()) {
            ads->ShowBannerVideoBtAd();
            ads->ShowBannerBtAd();
        }
    }
}

void PauseScreen::Deactivate() {
    Owner()->SetActive(false);
}

}  // namespace bt
