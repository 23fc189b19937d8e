/*
 * Plays the next-level banner as a routine: wait for the slow-down, fire the closing trigger, wait
 * for the speed-up, then switch the banner off. CloseText is the short cut that does the last part
 * without waiting.
 */
#include "ui/NextLevelText.h"

#include "core/TimeController.h"
#include "host/Log.h"
#include "host/SceneObject.h"

namespace bt {

void NextLevelText::Reflect(Fields<NextLevelText>& f) {
    f.Operation("CloseText", &NextLevelText::CloseText);
}

void NextLevelText::OnCreate() {
    m_anim = GetComponent<PanelAnimator>();
    if (!m_anim) Log::Error("banner '" + Owner()->Name() + "' has no PanelAnimator: it cannot play out");
}

void NextLevelText::OnFirstFrame() {
    StartRoutine(NextLevelTextCO());
}

Routine NextLevelText::NextLevelTextCO() {
    // The ramps are started on this component, so switching the banner off
    // ends them with it.
    if (TimeController* tc = TimeController::Instance.Get())
        co_await StartRoutine(tc->DoSlowDownIncrementCO(SLOMO_FACTOR));
    if (m_anim) m_anim->SetTrigger(CLOSE_T);
    // Looked up again because the wait above can span many frames. Without a controller the wait
    // is skipped and the banner still switches itself off.
    if (TimeController* tc = TimeController::Instance.Get())
        co_await StartRoutine(tc->DoSlowDownAndSpeedUpCO(SLOMO_FACTOR));
    Owner()->SetActive(false);
}

void NextLevelText::CloseText() {
    if (m_anim) m_anim->SetTrigger(CLOSE_T);
    Owner()->SetActive(false);
}

}  // namespace bt
