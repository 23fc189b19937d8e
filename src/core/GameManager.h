#pragma once
// The level controller: starts the level, records when it counts as won,
// ends play on the player's death or the infestation timer (win or lose
// sequence), continues after a paid continue, pauses, leaves for the main
// menu, places the air-raid radio and keeps track of burning scenery.

#include <cstdint>
#include <vector>

#include "core/EventManager.h"
#include "core/LevelServices.h"
#include "core/PoolObject.h"
#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/Template.h"
#include "host/ui/GraphicRaycaster.h"

namespace bt {

class SceneOpener;

class GameManager : public Component, public IPoolUser {
public:
    static void Reflect(Fields<GameManager>& f);
    static inline Handle<GameManager> Instance;

    Handle<SceneObject> m_topCanvas;
    Handle<SceneObject> m_bottonCanvas;
    Handle<SceneObject> m_pauseScreen;
    // The input raycaster of the on-screen controls canvas.
    Handle<GraphicRaycaster> m_controlCanvasRaycaster;
    // The end screens: objects whose components implement IGameOverScreen.
    Handle<SceneObject> winScreen;
    Handle<SceneObject> loseScreen;
    const Template* m_FireEffect = nullptr;
    const Template* m_radioPrefab = nullptr;
    Handle<SceneObject> m_nextLevelText;
    bool m_IsGameOver = false;
    bool m_HasWon = false;
    bool m_IsRadioAvaliable = false;
    std::vector<Handle<SceneObject>> m_OnFireObjects;
    WaitSeconds m_WFStoRemoveFromList{15.0f};
    Handle<SceneOpener> m_sceneOpener;
    bool m_isPlayerDead = false;

    void UnlockNextLevel();
    void SetScore(int _score);
    void GameOver(float _deley);
    void ContinueGame();
    void PlayNextLevel();
    void GoToMainMenu();
    void Pause();
    // What the program (not a screen of the game) asks of the level.
    enum class PauseRequest {
        FOCUS_LOST,  // the window lost the focus: pause
        TOGGLE,      // Esc or a controller's Start
    };
    // The one entry for the program's pause: only a level in play (not over,
    // no win sequence) is paused, and only when not already paused; a TOGGLE
    // of a paused level without a pause screen resumes it the way that
    // screen's resume button would. Nothing happens without a level.
    static void RequestPauseFromProgram(PauseRequest request);
    void GenerateRadio();
    void EnvironmentOnFire(SceneObject* _other);
    void CheckIfLevelAlreadyDone();
    void ActivateObjectsOnEnd(bool _active);
    void Initialize();
    void AddListenersToEvents();
    void OnEvent(EVENT_TYPE Event_Type, Component* Sender, const EventParam& Param);

    Routine GameOverCO();
    Routine LevelWonCO(float _deley);
    Routine ContinueGameCO();
    Routine RemoveFromFireListCO(Handle<SceneObject> obj);

    bool IsOnFire(const SceneObject* obj) const;
    // Play has ended: the lose sequence or the win sequence has started and
    // no continue has followed. Nothing pauses an ended level.
    bool PlayEnded() const { return m_IsGameOver || m_winStarted; }
    // The fire effects burning scenery takes from the pool: as many as can
    // burn at once (each lasts as long as its object stays listed).
    static constexpr int32_t FIRE_EFFECT_POOL = 8;
    void PooledTemplates(std::vector<PoolObject>& out) const override;
    // Set once the win sequence started (for the run summary).
    bool WinSequenceStarted() const { return m_winStarted; }
    // For the run summary: how often play was continued from an end screen,
    // and which end screen shows now ("win", "lose" or "none").
    int32_t Continues() const { return m_continues; }
    const char* ShownEndScreen() const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    IWaveDirector* Waves() const;
    IAdBanners* Ads() const;
    void BothBanners();
    bool m_winStarted = false;
    int32_t m_continues = 0;
    bool m_leaving = false;
    // Found once, on the first frame, when every object of the level exists.
};

}  // namespace bt
