/*
 * Drives the menu's panels through one animator flag and keeps m_animList, the listed panels in
 * the order they were opened. A closed panel leaves the list, while a side panel hidden by a top
 * panel stays in it, which is how it can be shown again later. Loading a level takes two calls in
 * order: SetLevelNameToLoad stores the scene name, then OpenActiveScene hands it to the scene
 * opener. The coin label is counted by routines that change only the text, not the coins.
 */
#include "menu/StartUIManager.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "core/LevelServices.h"
#include "core/Statics.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "host/SceneObject.h"

namespace bt {

void StartUIManager::Reflect(Fields<StartUIManager>& f) {
    f.Field("m_coinsShopAnimator", &StartUIManager::m_coinsShopAnimator)
        .Required()
        .Field("m_optionsAnimator", &StartUIManager::m_optionsAnimator)
        .Required()
        .Field("m_closeAnimator", &StartUIManager::m_closeAnimator)
        .Required()
        .Field("m_inventorySelect", &StartUIManager::m_inventorySelect)
        .Required()
        .Field("m_coinsText", &StartUIManager::m_coinsText)
        .Required()
        .Field("m_worldSelectAnimator", &StartUIManager::m_worldSelectAnimator)
        .Required()
        .Field("m_worlds", &StartUIManager::m_worlds)
        .Required()
        .Field("m_homeAnimator", &StartUIManager::m_homeAnimator)
        .Optional();
    f.Operation("Initialize", &StartUIManager::Initialize)
        .Operation("OpenScene", &StartUIManager::OpenScene)
        .Operation("CLoseAllPanels", &StartUIManager::CLoseAllPanels)
        .Operation("CLoseAllForTopPanel", &StartUIManager::CLoseAllForTopPanel)
        .Operation("OpenSideAfterTopClosed", &StartUIManager::OpenSideAfterTopClosed)
        .Operation("CloseActivePanel", &StartUIManager::CloseActivePanel)
        .Operation("OpenCoinsShop", &StartUIManager::OpenCoinsShop)
        .Operation("OpenInventory", &StartUIManager::OpenInventory)
        .Operation("SetLevelNameToLoad", &StartUIManager::SetLevelNameToLoad)
        .Operation("OpenActiveScene", &StartUIManager::OpenActiveScene)
        .Operation("OpenWorldSelect", &StartUIManager::OpenWorldSelect)
        .Operation("Quit", &StartUIManager::Quit)
        .Operation("Back", &StartUIManager::Back);
}

// Instance and the three interfaces are set here, before Initialize runs on the first frame. A
// missing SceneOpener is only logged; OpenScene then does nothing.
void StartUIManager::OnCreate() {
    Instance = this;
    Published<IMainMenu>::Set(this);
    Published<IMenuCoinsLabel>::Set(this);
    Published<IWorldMenu>::Set(this);
    m_sceneOpener = GetComponent<SceneOpener>();
    if (!m_sceneOpener)
        Log::Error("menu '" + Owner()->Name() + "' has no SceneOpener: levels cannot be loaded");
    m_animList.clear();
}

void StartUIManager::OnFirstFrame() {
    Initialize();
}

// Withdraws the three interfaces published in OnCreate; one added there needs its matching line
// here.
void StartUIManager::OnDestroyed() {
    Published<IMainMenu>::Clear(this);
    Published<IMenuCoinsLabel>::Clear(this);
    Published<IWorldMenu>::Clear(this);
}

void StartUIManager::Initialize() {
    if (GameControl* gc = GameControl::Instance.Get()) ShowCoins(gc->Coins);
    // The menu is always entered at normal speed, whatever a level left.
    GetScene().GetEngine().Time().SetTimeScale(1.0f);
    // This check only reports the problem early. OpenInventory would later pass a null animator to
    // OpenPanel, which plays the sound and opens nothing.
    if (SceneObject* loadout = m_inventorySelect.Get();
        loadout != nullptr && !loadout->GetComponent<PanelAnimator>()) {
        Log::Error("menu: the loadout '" + loadout->Name() + "' has no PanelAnimator: it cannot open");
    }
}

void StartUIManager::PlayMenuSound(std::string_view name) const {
    if (AudioManager* audio = AudioManager::Instance.Get()) audio->PlayMenu(std::string(name), false);
}

void StartUIManager::ShowCoins(int64_t coins) {
    if (Text* t = m_coinsText.Get()) t->text = std::to_string(coins);
}

void StartUIManager::GiveAdsTheirChance() const {
    if (IAdBanners* ads = Published<IAdBanners>::Get()) {
        ads->ShowBannerVideoBtAd();
        ads->ShowBannerBtAd();
    }
}

// The null test is needed because an unset animator handle also yields null and would otherwise
// match a null panel.
bool StartUIManager::IsTopPanel(const PanelAnimator* panel) const {
    return panel != nullptr && (panel == m_optionsAnimator.Get() || panel == m_coinsShopAnimator.Get() ||
                                panel == m_closeAnimator.Get());
}

// With a side panel and then the coins shop listed, this closes the shop and opens the side panel
// again. The loadout is tested separately because IsTopPanel does not count it, although
// OpenInventory hides the other panels too.
void StartUIManager::Back() {
    if (m_animList.empty()) return;
    PanelAnimator* last = m_animList.back().Get();
    SceneObject* loadout = m_inventorySelect.Get();
    const bool hidesOthers =
        IsTopPanel(last) || (loadout != nullptr && last == loadout->GetComponent<PanelAnimator>());
    ClosePanel(last);
    if (hidesOthers) OpenSideAfterTopClosed();
}

void StartUIManager::OpenScene(std::string sceneName) {
    if (SceneOpener* opener = m_sceneOpener.Get()) opener->OpenScene(std::move(sceneName));
}

void StartUIManager::OpenPanel(PanelAnimator* panel) {
    PlayMenuSound(Statics::OPEN_PANEL_FX);
    if (panel == nullptr) return;
    panel->SetBool(OPEN_B, true);
    // A panel already at the back of the list is shown again without a second entry. This happens
    // when the loadout was hidden and is then reopened.
    if (!m_animList.empty() && m_animList.back().Get() == panel) return;
    m_animList.emplace_back(panel);
    SyncHome();
    GiveAdsTheirChance();
}

// The animator is told to close even if the panel is not listed. Null plays the sound and changes
// nothing else.
void StartUIManager::ClosePanel(PanelAnimator* panel) {
    PlayMenuSound(Statics::CLOSE_PANEL_FX);
    if (panel == nullptr) return;
    panel->SetBool(OPEN_B, false);
    auto it = std::find_if(m_animList.begin(), m_animList.end(),
                           [panel](const Handle<PanelAnimator>& h) { return h.Get() == panel; });
    if (it != m_animList.end()) m_animList.erase(it);
    SyncHome();
}

// Forgets the side panels as well, so OpenSideAfterTopClosed has nothing to bring back and the
// home row appears.
void StartUIManager::CLoseAllPanels() {
    PlayMenuSound(Statics::CLOSE_PANEL_FX);
    for (const Handle<PanelAnimator>& h : m_animList) {
        if (PanelAnimator* p = h.Get()) p->SetBool(OPEN_B, false);
    }
    m_animList.clear();
    SyncHome();
}

// Hides every listed panel but drops only the top ones from the list. With the world select and
// the options listed, both are hidden and only the world select stays listed, ready to come back.
// If only a top panel was listed, the home row is switched on here and off again by the OpenPanel
// call that follows in the callers.
void StartUIManager::CLoseAllForTopPanel() {
    if (m_animList.empty()) return;
    for (const Handle<PanelAnimator>& h : m_animList) {
        if (PanelAnimator* p = h.Get()) p->SetBool(OPEN_B, false);
    }
    std::erase_if(m_animList, [this](const Handle<PanelAnimator>& h) { return IsTopPanel(h.Get()); });
    SyncHome();
}

// Must run after each change of m_animList. It follows the list and not what is visible, so the
// home row stays hidden while a hidden side panel is still listed.
void StartUIManager::SyncHome() {
    if (PanelAnimator* home = m_homeAnimator.Get()) home->SetBool(OPEN_B, m_animList.empty());
}

// Reopens without sound and leaves the list as it is. The closed top panel must already be off the
// list, or it would open again.
void StartUIManager::OpenSideAfterTopClosed() {
    for (const Handle<PanelAnimator>& h : m_animList) {
        if (PanelAnimator* p = h.Get()) p->SetBool(OPEN_B, true);
    }
}

void StartUIManager::CloseActivePanel() {
    if (m_animList.size() > 1) ClosePanel(m_animList.back().Get());
}

void StartUIManager::OpenTopWitchMemory(PanelAnimator* panel) {
    CLoseAllForTopPanel();
    OpenPanel(panel);
}

void StartUIManager::OpenCoinsShop() {
    CLoseAllForTopPanel();
    OpenPanel(m_coinsShopAnimator.Get());
}

// The loadout is not a top panel for IsTopPanel, so it stays listed when a top panel hides it and
// returns afterwards. Its contents are initialized on every opening, after the animator has been
// told to open.
void StartUIManager::OpenInventory() {
    CLoseAllForTopPanel();
    SceneObject* loadout = m_inventorySelect.Get();
    if (loadout == nullptr) return;
    OpenPanel(loadout->GetComponent<PanelAnimator>());
    if (auto* select = loadout->GetComponent<IInventorySelect>()) select->InitializeInventorySelect();
}

// Joins the active world's name, a space and the number: world name "Forest" and level 3 give
// "Forest 3". The world must have been made active first, as WorldSelectPanel::SetWorld does.
// Without a GameControl the earlier name is kept.
void StartUIManager::SetLevelNameToLoad(int32_t levelNumber) {
    GameControl* gc = GameControl::Instance.Get();
    if (gc == nullptr) return;
    gc->activeLevel = levelNumber;
    m_levelToLoad = gc->activeWorldName + " " + std::to_string(levelNumber);
}

void StartUIManager::OpenActiveScene() {
    OpenScene(m_levelToLoad);
}

void StartUIManager::SetCoinsText(int32_t amount, bool take) {
    StartRoutine(take ? TakeCoinsCO(amount) : AddCoinsCO(amount));
}

// Integer division makes 500 give a step of 25, while 19 gives 0 and is raised to 1. Zero or a
// negative amount gives 0, and the counters' loops then do not run at all.
int32_t StartUIManager::CoinStep(int32_t amount) {
    return amount > 0 ? std::max(1, amount / COIN_STEPS) : 0;
}

// The two counters differ only in the sign. The step is at least 1 and the
// running total stops at the amount, so every amount ends exactly on the new
// total (a plain twentieth would never finish below 20 and could pass it).
Routine StartUIManager::TakeCoinsCO(int32_t amount) {
    const int32_t step = CoinStep(amount);
    // Read once when the routine starts, so a change of the coins during the count does not shift
    // the label.
    const int64_t before = GameControl::Instance ? GameControl::Instance->Coins : 0;
    int32_t total = 0;
    while (total < amount) {
        // For an amount of 45 the step is 2: after 22 rounds the total is 44, the 1 left is less
        // than a step, and the total becomes 45. Comparing what is left, instead of adding first,
        // also keeps the sum from overflowing near the largest int32_t.
        total = amount - total < step ? amount : total + step;
        ShowCoins(before - total);
        co_await WaitSeconds{COIN_STEP_SECONDS};
    }
}

Routine StartUIManager::AddCoinsCO(int32_t amount) {
    const int32_t step = CoinStep(amount);
    const int64_t before = GameControl::Instance ? GameControl::Instance->Coins : 0;
    int32_t total = 0;
    while (total < amount) {
        // An amount of 30 has a step of 1, so it takes 30 label updates, 0.05 seconds apart.
        total = amount - total < step ? amount : total + step;
        ShowCoins(before + total);
        co_await WaitSeconds{COIN_STEP_SECONDS};
    }
}

void StartUIManager::Quit() {
    if (AdManager* ads = AdManager::manager.Get(); ads != nullptr && ads->OkOpen) {
        // The ad controller's window is open: it gets its chance first, and
        // the player presses again to leave.
        ads->ShowBannerVideoBtAd();
        ads->ShowBannerBtAd();
        return;
    }
    PlayMenuSound(Statics::CLOSE_PANEL_FX);
    GetScene().GetEngine().Quit();
}

// Fills the level list of the first panel with this world number and makes that world active.
// False means no live panel has the number. It does not show the world select; OpenWorldSelect
// does that.
bool StartUIManager::SetWorldToPlay(int32_t worldNumber) {
    for (const Handle<WorldSelectPanel>& h : m_worlds) {
        WorldSelectPanel* w = h.Get();
        if (w == nullptr || w->m_worldNumber != worldNumber) continue;
        w->InitializeLeftPanel();
        return true;
    }
    return false;
}

// The world select is a side panel, so it stays listed when a top panel covers it. Side panels
// already open are hidden but keep their place in the list.
void StartUIManager::OpenWorldSelect() {
    CLoseAllForTopPanel();
    OpenPanel(m_worldSelectAnimator.Get());
}

}  // namespace bt
