#pragma once
// The coins shop's buttons: each asks for a rewarded video worth its amount
// of coins. The coins arrive when the ad controller grants the reward.

#include <cstdint>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class CoinsShop : public Component {
public:
    static void Reflect(Fields<CoinsShop>& f);

    void BuyCoins(int32_t coins);
};

}  // namespace bt
