#pragma once
// One enemy kind of the wave director: its pool description and how many the
// normal spawner may place before the kind counts as full.

#include <cstdint>

#include "core/PoolObject.h"
#include "host/Reflection.h"

namespace bt {

struct EnemyInit {
    PoolObject m_EnemyPolledObj;
    // Normal kinds only: placements before the kind is full (quota).
    int32_t MaxCount = 0;

    static void Reflect(Fields<EnemyInit>& f) {
        f.Field("m_EnemyPolledObj", &EnemyInit::m_EnemyPolledObj).Field("MaxCount", &EnemyInit::MaxCount);
    }
};

}  // namespace bt
