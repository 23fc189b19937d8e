#pragma once
// Gives the level's player its health and armor when it is created: 100
// health plus 20 for every health upgrade bought, and 20 armor for every
// armor upgrade. The player's movement controller takes this over when it
// comes; until then a level's player stands ready to be struck.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class PlayerSetup : public Component {
public:
    static void Reflect(Fields<PlayerSetup>&) {}

protected:
    void OnFirstFrame() override;
};

}  // namespace bt
