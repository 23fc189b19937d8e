#pragma once
// A coin: touched by the player it adds its whole coins to the level score,
// shows its amount on a floating label taken from the pool, and goes.

#include <cstdint>
#include <vector>

#include "core/PoolObject.h"
#include "host/Template.h"
#include "pickups/PowerUpItem.h"

namespace bt {

class CoinPowerup : public PowerUpItem, public IPoolUser {
public:
    static void Reflect(Fields<CoinPowerup>& f);

    // The floating label shown where the coin was taken.
    const Template* scoreLabel = nullptr;

    // The whole coins this copy added to the level score in the level (for
    // the run summary; it lives and goes with the level's objects).
    int32_t CoinsCollected() const { return m_coinsCollected; }

    // One label per coin: the pool makes them with the coins.
    void PooledTemplates(std::vector<PoolObject>& out) const override {
        if (scoreLabel != nullptr) out.push_back(PoolObject{scoreLabel, 1});
    }

protected:
    void OnFirstFrame() override;
    void OnTriggerEntered(SceneObject& other) override;

private:
    int32_t m_coinsCollected = 0;
};

}  // namespace bt
