/*
 * Each game event becomes one call on the analytics service, carrying an event name and a short
 * list of keyed values built on the spot. The methods keep no state and all go through Send, which
 * looks the current service up afresh for each event, so no caller has to check for one first.
 */
#include "ads/events/CustomEventsManager.h"

#include "host/AnalyticsService.h"

namespace bt {

namespace {

// Hands the event to the running engine's service; without one it is lost.
void Send(std::string_view name, std::initializer_list<AnalyticsParameter> parameters = {}) {
    if (AnalyticsService* service = AnalyticsService::Current()) service->Custom(name, parameters);
}

}  // namespace

void CustomEventsManager::LevelStartedEvent(int32_t _levelNumber) {
    Send("LevelStarted", {{"levelNumber", _levelNumber}});
}

// The score travels under "timeMoves".
void CustomEventsManager::LevelCompleteEvent(int32_t _levelNumber, int32_t _score, int32_t _waveNum) {
    Send("LevelCompleted", {{"levelNumber", _levelNumber}, {"timeMoves", _score}, {"waveNumber", _waveNum}});
}

// Same three keys in the same order as "LevelCompleted", so only the event name tells the two
// apart.
void CustomEventsManager::LevelOverEvent(int32_t _levelNumber, int32_t _score, int32_t _waveNum) {
    Send("GameOver", {{"levelNumber", _levelNumber}, {"timeMoves", _score}, {"waveNumber", _waveNum}});
}

void CustomEventsManager::BoughtShopItemEvent(const std::string& _shopItemName) {
    // The view borrows the caller's string, which stays alive for the whole call.
    Send("BoughtShopItem", {{"shopItemName", std::string_view(_shopItemName)}});
}

void CustomEventsManager::CanDoublePoints() {
    Send("Can double points");
}

void CustomEventsManager::DoubledPoints() {
    Send("Has doubled points");
}

void CustomEventsManager::BoughtCoins() {
    Send("BoughtCoins");
}

void CustomEventsManager::BoughtContinueGame() {
    Send("BoughtContinueGame");
}

}  // namespace bt
