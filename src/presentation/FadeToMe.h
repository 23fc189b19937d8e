#pragma once
// Keeps its object visible to the camera: on its first frame it registers
// the object with the scene's FadeObstructionsManager.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class FadeToMe : public Component {
public:
    static void Reflect(Fields<FadeToMe>&) {}

protected:
    void OnFirstFrame() override;
};

}  // namespace bt
