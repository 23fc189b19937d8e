#pragma once
// One operation per analytics event: each builds the event's parameters, in
// a fixed order, and hands the event to the engine's analytics service. The
// game never reads anything back; an event sent while no service is running
// is lost.

#include <cstdint>
#include <string>

namespace bt {

class CustomEventsManager {
public:
    CustomEventsManager() = delete;

    static void LevelStartedEvent(int32_t _levelNumber);                               // "LevelStarted"
    static void LevelCompleteEvent(int32_t _levelNumber, int32_t _score, int32_t _waveNum);  // "LevelCompleted"
    static void LevelOverEvent(int32_t _levelNumber, int32_t _score, int32_t _waveNum);      // "GameOver"
    static void BoughtShopItemEvent(const std::string& _shopItemName);                 // "BoughtShopItem"
    static void CanDoublePoints();                                                     // "Can double points"
    static void DoubledPoints();                                                       // "Has doubled points"
    static void BoughtCoins();                                                         // "BoughtCoins"
    static void BoughtContinueGame();                                                  // "BoughtContinueGame"
};

}  // namespace bt
