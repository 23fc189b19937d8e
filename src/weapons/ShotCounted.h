#pragma once
// A projectile that counts its hits for the player's firing that shot it
// (none for the air raid's shots). The firing marks a projectile taken from
// the pool with one look-up, whatever kind it is.

#include "host/Handle.h"

namespace bt {

class PlayerShooting;

class ShotCounted {
public:
    virtual ~ShotCounted() = default;
    Handle<PlayerShooting> m_shooter;
};

}  // namespace bt
