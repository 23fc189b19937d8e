#pragma once
// Dresses the character as the one chosen in the shop: on its first frame
// the first mesh renderer on the character (or among its parts) is given
// the active character's mesh. The renderers draw recipe meshes tinted by a
// colour and have no material of their own, so the chosen material is not
// applied.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class PlayerModelChanger : public Component {
public:
    static void Reflect(Fields<PlayerModelChanger>&) {}

    void ChangeModelAtStart();

protected:
    void OnFirstFrame() override { ChangeModelAtStart(); }
};

}  // namespace bt
