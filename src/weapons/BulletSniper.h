#pragma once
// The sniper round: damages every enemy whose collider it passes through and
// stops at the first other obstacle. Its motion and lifetime are its
// template's own.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class BulletSniper : public Component {
public:
    static void Reflect(Fields<BulletSniper>&) {}

protected:
    void OnTriggerEntered(SceneObject& other) override;
};

}  // namespace bt
