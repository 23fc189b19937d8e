#pragma once
// The end screens' common part: the score label, the paid continue (its
// button, its popup and price) and playing the screen out. The lose screen
// is this screen as it is; the win screen replaces Initialize.

#include <cstdint>

#include "core/LevelServices.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/ui/Button.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/Text.h"

namespace bt {

class GameOverScreen : public Component, public IGameOverScreen {
public:
    static void Reflect(Fields<GameOverScreen>& f) { ReflectScreen(f, true); }

    // The animator trigger that plays a screen out.
    static constexpr const char* CLOSE_T = "Close_t";

    Handle<SceneObject> m_continuePopup;
    Handle<Text> m_finalScoreText;
    Handle<Text> m_continuePriceText;
    Handle<SceneObject> m_continueButton;
    // The popup's confirm: greyed out while the level score alone cannot pay
    // (pressing it would do nothing), so the player sees why.
    Handle<Button> m_confirmButton;
    // The screen's own animator, found when created.
    Handle<PanelAnimator> m_anim;
    // Price of continuing, in level-score points.
    int32_t m_continueCost = 200;

    // Shown by the level controller: hides the continue button when score and
    // coins together cannot pay, and shows the score.
    void Initialize() override;
    // The continue button: opens the popup with the price.
    void ContinueGame();
    // The popup's confirm: pays from the level score alone and continues.
    void ApplyContinuGame();
    // The popup's cancel.
    void CancelContinue();
    void CloseScreen() override;
    // Called by the scene data once the screen has played out.
    void Deactivate();
    // The screen's buttons that leave the level: forwarded to the level
    // controller, which a screen built from its own template cannot name.
    // The screen stays up while the menu loads; a second press in that time
    // is ignored, as leaving again would pay the level score into the coins
    // twice.
    void GoToMainMenu();

protected:
    // The continue links are required where the screen offers a continue.
    template <typename T>
    static void ReflectScreen(Fields<T>& f, bool continueRequired);

    void OnCreate() override;
    void ShowScore(int64_t score);
};

template <typename T>
void GameOverScreen::ReflectScreen(Fields<T>& f, bool continueRequired) {
    auto need = [&](Fields<T>& g) -> Fields<T>& { return continueRequired ? g.Required() : g.Optional(); };
    need(f.template Field<Handle<SceneObject>>("m_continuePopup", &T::m_continuePopup));
    f.template Field<Handle<Text>>("m_finalScoreText", &T::m_finalScoreText).Required();
    need(f.template Field<Handle<Text>>("m_continuePriceText", &T::m_continuePriceText));
    need(f.template Field<Handle<SceneObject>>("m_continueButton", &T::m_continueButton));
    f.template Field<Handle<Button>>("m_confirmButton", &T::m_confirmButton).Optional();
    f.template Field<int32_t>("m_continueCost", &T::m_continueCost);
    f.Operation("Initialize", &T::Initialize)
        .Operation("ContinueGame", &T::ContinueGame)
        .Operation("ApplyContinuGame", &T::ApplyContinuGame)
        .Operation("CancelContinue", &T::CancelContinue)
        .Operation("CloseScreen", &T::CloseScreen)
        .Operation("Deactivate", &T::Deactivate)
        .Operation("GoToMainMenu", &T::GoToMainMenu);
}

}  // namespace bt
