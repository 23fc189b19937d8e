#pragma once
// Keeps its object visible to the camera: on its first frame it registers
// the object with the scene's FadeManager.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class FadeToMe1 : public Component {
public:
    static void Reflect(Fields<FadeToMe1>&) {}

protected:
    void OnFirstFrame() override;
};

}  // namespace bt
