#pragma once
// The main menu's controller (scene "Start"): opens and closes the menu's
// panels through their animators ("Open_b"), keeps the list of open panels
// so that a top panel (coins shop, options, quit) can hide the others and
// give them back, shows the coin total and counts it when coins are spent or
// earned, remembers the chosen level and loads it, opens the loadout and
// quits. Buttons call its operations; other parts reach it through Instance.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdManager.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/Routine.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/Text.h"
#include "menu/WorldSelectPanel.h"
#include "progress/GameControl.h"
#include "progress/IMainMenu.h"
#include "progress/SceneOpener.h"

namespace bt {

// The loadout panel, as the menu sees it (it lives in a library above the
// menu): the object given as m_inventorySelect carries a component with this
// interface and the panel's animator.
class IInventorySelect {
public:
    virtual ~IInventorySelect() = default;
    virtual void InitializeInventorySelect() = 0;
};

class StartUIManager : public Component, public IMainMenu, public IMenuCoinsLabel, public IWorldMenu {
public:
    static void Reflect(Fields<StartUIManager>& f);
    static inline Handle<StartUIManager> Instance;

    Handle<PanelAnimator> m_coinsShopAnimator;  // required
    Handle<PanelAnimator> m_optionsAnimator;    // required
    Handle<PanelAnimator> m_closeAnimator;      // required
    Handle<SceneObject> m_inventorySelect;      // required: the loadout panel's object
    Handle<Text> m_coinsText;                   // required
    Handle<SceneOpener> m_sceneOpener;          // on the same object
    // Optional: the home row of the menu, shown only while no panel is
    // listed, so that no panel draws over its buttons.
    Handle<PanelAnimator> m_homeAnimator;
    std::string m_levelToLoad;
    std::vector<Handle<PanelAnimator>> m_animList;
    // The world select's panel and its worlds: where the player goes after a
    // world's last level when the next world cannot be played on into.
    Handle<PanelAnimator> m_worldSelectAnimator;     // required
    std::vector<Handle<WorldSelectPanel>> m_worlds;  // required

    static constexpr const char* OPEN_B = "Open_b";
    // Label steps of the coin counter.
    static constexpr int32_t COIN_STEPS = 20;
    static constexpr float COIN_STEP_SECONDS = 0.05f;
    // What the counter adds per step for an amount: a twentieth, at least 1.
    static int32_t CoinStep(int32_t amount);

    void Initialize();
    void OpenScene(std::string sceneName);
    void OpenPanel(PanelAnimator* panel);
    void ClosePanel(PanelAnimator* panel);
    void CLoseAllPanels();
    void CLoseAllForTopPanel();
    void OpenSideAfterTopClosed();
    void CloseActivePanel();
    void OpenTopWitchMemory(PanelAnimator* panel);
    void OpenCoinsShop();
    void OpenInventory() override;
    void SetLevelNameToLoad(int32_t levelNumber) override;
    void OpenActiveScene();
    // Counts the coin label down (take) or up by amount from the coins now;
    // the caller changes the coins after this call.
    void SetCoinsText(int32_t amount, bool take) override;
    void Quit();
    // The Esc key and a phone's back button: closes the panel shown last,
    // and when it was one that hides the others (a top panel or the
    // loadout), brings the hidden side panels back. Unlike CloseActivePanel
    // it also closes the only listed panel, back to the home row.
    void Back();
    // The next-level path after a world's last level.
    bool SetWorldToPlay(int32_t worldNumber) override;
    void OpenWorldSelect() override;
    bool IsTopPanel(const PanelAnimator* panel) const;

    // Shows the home row exactly while no panel is listed.
    void SyncHome();

    Routine TakeCoinsCO(int32_t amount);
    Routine AddCoinsCO(int32_t amount);

private:
    void PlayMenuSound(std::string_view name) const;
    void ShowCoins(int64_t coins);
    void GiveAdsTheirChance() const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;
};

}  // namespace bt
