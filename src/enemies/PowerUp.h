#pragma once
// One entry of the drop table: a pickup template, its drop threshold against
// a draw from 0 to 100, and how many copies the pool prepares.

#include <cstdint>

#include "host/Reflection.h"
#include "host/Template.h"

namespace bt {

struct PowerUp {
    const Template* powerUp = nullptr;
    int32_t probability = 0;
    int32_t poolCount = 1;

    static void Reflect(Fields<PowerUp>& f) {
        f.Field("powerUp", &PowerUp::powerUp).Field("probability", &PowerUp::probability).Field("poolCount", &PowerUp::poolCount);
    }
};

}  // namespace bt
