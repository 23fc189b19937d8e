/*
 * Runs a level from its first frame to the way out. Bus events arrive in OnEvent, and the player's
 * death goes on to GameOver, where m_HasWon, set from the saved best score or by UnlockNextLevel,
 * picks the win or the lose routine. Both routines wait for a slow-motion ramp before they hide
 * the play canvases and show their screen; ContinueGame or GoToMainMenu leads on from there.
 * Services and singletons are looked up again at each use and checked, because a level may lack
 * them.
 */
#include "core/GameManager.h"

#include <algorithm>
#include <cmath>

#include "ads/events/CustomEventsManager.h"
#include "audio/AudioManager.h"
#include "core/ObjectPooler.h"
#include "core/ScoreManager.h"
#include "core/TimeController.h"
#include "host/Engine.h"
#include "host/Log.h"
#include "host/Published.h"
#include "host/Scene.h"
#include "progress/GameControl.h"
#include "progress/SaturatingInt.h"
#include "progress/SceneOpener.h"

namespace bt {

void GameManager::Reflect(Fields<GameManager>& f) {
    f.Field("m_topCanvas", &GameManager::m_topCanvas)
        .Required()
        .Field("m_bottonCanvas", &GameManager::m_bottonCanvas)
        .Required()
        .Field("m_pauseScreen", &GameManager::m_pauseScreen)
        .Required()
        .Field("m_controlCanvasRaycaster", &GameManager::m_controlCanvasRaycaster)
        .Required()
        .Field("winScreen", &GameManager::winScreen)
        .Required()
        .Field("loseScreen", &GameManager::loseScreen)
        .Required()
        .Field("m_FireEffect", &GameManager::m_FireEffect)
        .Required()
        .Field("m_radioPrefab", &GameManager::m_radioPrefab)
        .Required()
        .Field("m_nextLevelText", &GameManager::m_nextLevelText)
        .Required()
        .Operation("PlayNextLevel", &GameManager::PlayNextLevel)
        .Operation("GoToMainMenu", &GameManager::GoToMainMenu)
        .Operation("Pause", &GameManager::Pause)
        .Operation("ContinueGame", &GameManager::ContinueGame);
}

void GameManager::OnCreate() {
    // A published controller whose scene was unloaded reads as none.
    if (!Instance) Instance = this;
    m_sceneOpener = GetComponent<SceneOpener>();
}

// The singletons the controller calls, as their classes publish them.
IWaveDirector* GameManager::Waves() const { return Published<IWaveDirector>::Get(); }
IAdBanners* GameManager::Ads() const { return Published<IAdBanners>::Get(); }

void GameManager::OnFirstFrame() {
    AddListenersToEvents();
    Initialize();
    // Only package types 1 and 2 get a banner at the start of a level; other values show none.
    if (IAdBanners* ads = Ads()) {
        if (ads->AdPackageType() == 2) {
            ads->ShowBannerAd();
        } else if (ads->AdPackageType() == 1) {
            ads->ShowBannerBtAd();
        }
    }
}

void GameManager::AddListenersToEvents() {
    EventManager* bus = EventManager::Instance.Get();
    if (bus == nullptr) return;
    for (EVENT_TYPE e : {EVENT_TYPE::ENVIRONMENT_ON_FIRE, EVENT_TYPE::ENEMY_DEAD, EVENT_TYPE::PLAYER_DEAD,
                         EVENT_TYPE::GAME_INIT}) {
        bus->AddListener(e, BindOnEvent(this));
    }
}

void GameManager::Initialize() {
    // How long a burning object stays in m_OnFireObjects; RemoveFromFireListCO waits on this
    // value.
    m_WFStoRemoveFromList = WaitSeconds{15.0f};
    m_OnFireObjects.clear();
    CheckIfLevelAlreadyDone();
    if (m_controlCanvasRaycaster) m_controlCanvasRaycaster->SetEnabled(true);
    if (GameControl::Instance) CustomEventsManager::LevelStartedEvent(GameControl::Instance->activeLevel);
}

// Levels count from 1 and scores from index 0, so level 3 reads scores[2]; a level outside 1 to 10
// leaves the best at 0. A best above 0 means the level was won before, so m_HasWon starts true and
// even an early death takes the win path in GameOver.
void GameManager::CheckIfLevelAlreadyDone() {
    int32_t best = 0;
    if (GameControl* gc = GameControl::Instance.Get()) {
        if (WorldState* w = gc->GetWorldState(gc->activeWorld); w != nullptr && gc->activeLevel >= 1 && gc->activeLevel <= 10) {
            best = w->scores[static_cast<size_t>(gc->activeLevel - 1)];
        }
    }
    Log::Debug("best score of this level: " + std::to_string(best));
    m_HasWon = best > 0;
    if (IWaveDirector* w = Waves()) w->SwitchMaxWaveText(m_HasWon);
}

void GameManager::OnEvent(EVENT_TYPE Event_Type, Component* /*Sender*/, const EventParam& Param) {
    switch (Event_Type) {
        case EVENT_TYPE::GAME_INIT:
            if (m_controlCanvasRaycaster) m_controlCanvasRaycaster->SetEnabled(true);
            break;
        case EVENT_TYPE::ENEMY_DEAD: GenerateRadio(); break;
        case EVENT_TYPE::PLAYER_DEAD:
            GameOver(0.0f);
            // The presence of a parameter decides, not its value: a post without one leaves the
            // flag false. ContinueGameCO later passes the flag on with CONTINUE_GAME.
            m_isPlayerDead = !std::holds_alternative<std::monostate>(Param);
            break;
        case EVENT_TYPE::ENVIRONMENT_ON_FIRE:
            if (const auto* obj = std::get_if<Handle<SceneObject>>(&Param)) EnvironmentOnFire(obj->Get());
            break;
        default: break;
    }
}

// Makes the level count as won while play goes on, so the next GameOver takes the win path. The
// score so far is saved at once, and GoToMainMenu offers the final score again later.
void GameManager::UnlockNextLevel() {
    m_HasWon = true;
    if (m_nextLevelText) m_nextLevelText->SetActive(true);
    SetScore(ScoreManager::Instance ? ScoreManager::Instance->GetScore() : 0);
}

// Raises the saved best of the active level and never lowers it: against a best of 500, a score of
// 300 changes nothing and 700 replaces it.
void GameManager::SetScore(int _score) {
    GameControl* gc = GameControl::Instance.Get();
    if (gc == nullptr) return;
    if (WorldState* w = gc->GetWorldState(gc->activeWorld); w != nullptr && gc->activeLevel >= 1 && gc->activeLevel <= 10) {
        int32_t& best = w->scores[static_cast<size_t>(gc->activeLevel - 1)];
        if (best < _score) best = _score;
    }
    gc->Save();
}

// Rolls on each enemy death until a radio has been placed. The range widens with the difficulty,
// whose fraction is cut off first: 2.9 becomes 2 and gives Range(0, 16), and only a roll of 0
// places the radio.
void GameManager::GenerateRadio() {
    if (m_IsRadioAvaliable) return;
    IWaveDirector* waves = Waves();
    const auto d = static_cast<int32_t>(waves != nullptr ? waves->CurrentNormalDifficulty() : 0.0f);
    const int32_t r = GetScene().GetEngine().Rng().Range(0, 8 * d);
    if (r != 0) return;
    if (m_radioPrefab == nullptr || waves == nullptr) return;
    glm::vec3 pos(0.0f);
    glm::quat rot(1, 0, 0, 0);
    waves->GetRandomTransform(pos, rot);
    GetScene().Instantiate(*m_radioPrefab, pos, rot);
    m_IsRadioAvaliable = true;
}

void GameManager::PooledTemplates(std::vector<PoolObject>& out) const {
    if (m_FireEffect != nullptr) out.push_back(PoolObject{m_FireEffect, FIRE_EFFECT_POOL});
}

bool GameManager::IsOnFire(const SceneObject* obj) const {
    return std::any_of(m_OnFireObjects.begin(), m_OnFireObjects.end(),
                       [obj](const Handle<SceneObject>& h) { return h.Get() == obj; });
}

// Lists the object as burning even when the pool has no flame to give. An object reported twice
// gets two entries, each with its own removal routine.
void GameManager::EnvironmentOnFire(SceneObject* _other) {
    if (_other == nullptr) return;
    Engine& engine = GetScene().GetEngine();
    SceneObject* fire = ObjectPooler::Instance && m_FireEffect ? ObjectPooler::Instance->GetPooledObject(m_FireEffect) : nullptr;
    if (fire != nullptr) {
        Transform& t = fire->GetTransform();
        // The flame starts 1.5 units above the object, takes its rotation plus a random turn about
        // the y axis, then shifts by a random offset. It is activated last, so it first appears in
        // its final place.
        t.SetPosition(_other->GetTransform().Position() + glm::vec3(0, 1.5f, 0));
        t.SetRotation(_other->GetTransform().Rotation());
        t.RotateLocal(glm::vec3(0, 1, 0), engine.Rng().Range(-30.0f, 30.0f));
        t.SetPosition(t.Position() + engine.Rng().InsideUnitSphere());
        fire->SetActive(true);
    }
    m_OnFireObjects.emplace_back(_other);
    StartRoutine(RemoveFromFireListCO(_other));
}

// The handle is taken by value so that the suspended routine owns its copy. The list may change
// during the wait, hence the search afterwards; only the first match is erased, so an object
// listed twice stays listed until its second routine ends.
Routine GameManager::RemoveFromFireListCO(Handle<SceneObject> obj) {
    co_await m_WFStoRemoveFromList;
    auto it = std::find_if(m_OnFireObjects.begin(), m_OnFireObjects.end(),
                           [&obj](const Handle<SceneObject>& h) { return h == obj; });
    if (it != m_OnFireObjects.end()) m_OnFireObjects.erase(it);
}

// Reports the result and starts the matching end sequence. The delay applies to a win only; a loss
// begins its slow-down at once.
void GameManager::GameOver(float _deley) {
    const int32_t score = ScoreManager::Instance ? ScoreManager::Instance->GetScore() : 0;
    IWaveDirector* waves = Waves();
    const int32_t wave = waves != nullptr ? waves->CurrentWave() : 0;
    const int32_t level = GameControl::Instance ? GameControl::Instance->activeLevel : 0;
    if (m_HasWon) {
        CustomEventsManager::LevelCompleteEvent(level, score, wave);
        StartRoutine(LevelWonCO(_deley));
    } else {
        CustomEventsManager::LevelOverEvent(level, score, wave);
        StartRoutine(GameOverCO());
    }
    BothBanners();
}

void GameManager::BothBanners() {
    if (IAdBanners* ads = Ads()) {
        ads->ShowBannerVideoBtAd();
        ads->ShowBannerBtAd();
    }
}

namespace {
// The screen is activated before Initialize, so its component is set up on an object that is
// already switched on.
void ShowScreen(const Handle<SceneObject>& screen) {
    if (!screen) return;
    screen->SetActive(true);
    if (auto* s = screen->GetComponent<IGameOverScreen>()) s->Initialize();
}
}  // namespace

Routine GameManager::GameOverCO() {
    // Set before the first wait, so that PlayEnded already refuses a pause while the slow-down
    // runs.
    m_IsGameOver = true;
    if (TimeController* tc = TimeController::Instance.Get()) co_await StartRoutine(tc->DoSlowDownIncrementCO(0.05f));
    ActivateObjectsOnEnd(false);
    ShowScreen(loseScreen);
}

Routine GameManager::LevelWonCO(float _deley) {
    // Set before WIN is posted: listeners are called inside the post and must already find
    // PlayEnded true.
    m_winStarted = true;
    if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::WIN, this);
    co_await WaitSeconds{_deley};
    if (TimeController* tc = TimeController::Instance.Get()) co_await StartRoutine(tc->DoSlowDownIncrementCO(0.2f));
    co_await WaitSeconds{0.1f};
    ActivateObjectsOnEnd(false);
    ShowScreen(winScreen);
}

// Takes back the end of play. m_HasWon is left alone: it tells which screen to close, and it sends
// a later death down the win path again. Clearing m_winStarted and m_IsGameOver makes PlayEnded
// false, so the level can be paused once more.
void GameManager::ContinueGame() {
    ActivateObjectsOnEnd(true);
    const Handle<SceneObject>& shown = m_HasWon ? winScreen : loseScreen;
    if (shown) {
        if (auto* s = shown->GetComponent<IGameOverScreen>()) s->CloseScreen();
    }
    m_winStarted = false;
    ++m_continues;
    StartRoutine(ContinueGameCO());
    m_IsGameOver = false;
}

Routine GameManager::ContinueGameCO() {
    // CONTINUE_GAME waits for this time change to finish, so listeners resume only after it.
    if (TimeController* tc = TimeController::Instance.Get()) co_await StartRoutine(tc->DoSlowDownAndSpeedUpCO(0.05f));
    if (EventManager* bus = EventManager::Instance.Get()) {
        bus->PostNotification(EVENT_TYPE::CONTINUE_GAME, this, EventParam(m_isPlayerDead));
    }
}

const char* GameManager::ShownEndScreen() const {
    if (winScreen && winScreen->ActiveInHierarchy()) return "win";
    if (loseScreen && loseScreen->ActiveInHierarchy()) return "lose";
    return "none";
}

void GameManager::ActivateObjectsOnEnd(bool _active) {
    if (m_topCanvas) m_topCanvas->SetActive(_active);
    if (m_bottonCanvas) m_bottonCanvas->SetActive(_active);
}

void GameManager::PlayNextLevel() {
    if (m_leaving) return;  // already on the way to the menu: it stays the menu
    // Raised before GoToMainMenu, so the flag is in place by the time the menu scene is opened.
    if (GameControl::Instance) GameControl::Instance->PlayNextLevel = true;
    GoToMainMenu();
    BothBanners();
}

void GameManager::GoToMainMenu() {
    // Once per level: the menu loads over a few frames, and a second press
    // meanwhile (either end screen's button, the pause screen's quit) must
    // not pay the level score into the coins twice.
    if (m_leaving) return;
    m_leaving = true;
    ScoreManager* score = ScoreManager::Instance.Get();
    const int32_t levelScore = score != nullptr ? score->GetScore() : 0;
    // Only a won level records a best score. With doubling, a level score of 5 halves to 2.5 and
    // is stored as 2, while 7 halves to 3.5 and is stored as 4.
    if (m_HasWon) {
        int32_t best = levelScore;
        // The best score never includes the ad's doubling; halves round to even.
        if (score != nullptr && score->m_WasScoreDoubled) best = static_cast<int32_t>(std::nearbyint(levelScore / 2.0));
        SetScore(best);
    }
    // A pause or an end sequence may have left time slowed, and the menu must not start that way.
    if (TimeController* tc = TimeController::Instance.Get()) {
        tc->SpeedUpInstantly();
    } else {
        GetScene().GetEngine().Time().SetTimeScale(1.0f);
    }
    if (m_sceneOpener) m_sceneOpener->OpenScene("Start");
    // Coins receive the whole level score, doubling included, and a lost level pays as well.
    if (GameControl* gc = GameControl::Instance.Get()) {
        gc->Coins = SaturatingAdd(gc->Coins, levelScore);
        gc->Save();
    }
    if (AudioManager::Instance) AudioManager::Instance->PlayMenu("openPanelX", false);
    BothBanners();
}

void GameManager::RequestPauseFromProgram(PauseRequest request) {
    GameManager* gm = Instance.Get();
    if (gm == nullptr || gm->PlayEnded()) return;
    // Slow motion above the paused scale still counts as running and can be paused. On a paused
    // level FOCUS_LOST does nothing, and a TOGGLE leaves resuming to the pause screen if there is
    // one.
    if (gm->GetScene().GetEngine().Time().TimeScale() > GameTime::PAUSED_SCALE) {
        gm->Pause();
        return;
    }
    if (request == PauseRequest::TOGGLE && !gm->m_pauseScreen) {
        if (TimeController* tc = TimeController::Instance.Get()) tc->DoSlowDownAndSpeedUp(GameTime::PAUSED_SCALE);
    }
}

void GameManager::Pause() {
    // Not once play has ended: pausing stops the slow-motion ramp that the
    // end sequence waits on, and its screen would never come.
    if (PlayEnded()) return;
    // Listeners run inside this call, so they hear of the pause before the time controller acts on
    // it.
    if (EventManager* bus = EventManager::Instance.Get()) bus->PostNotification(EVENT_TYPE::GAME_PAUSED, this);
    if (m_pauseScreen) m_pauseScreen->SetActive(true);
    if (TimeController* tc = TimeController::Instance.Get()) tc->Pause();
    if (AudioManager::Instance) AudioManager::Instance->PlayMenu("closePanelFX", false);
    BothBanners();
}

}  // namespace bt
