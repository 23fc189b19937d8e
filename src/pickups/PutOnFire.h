#pragma once
// On a flame stream: scenery its particles hit catches fire. Only untagged
// objects burn this way (enemies burn through their own health), and one
// already burning is not lit again.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class PutOnFire : public Component {
public:
    static void Reflect(Fields<PutOnFire>&) {}

protected:
    void OnParticleHit(SceneObject& other) override;
};

}  // namespace bt
