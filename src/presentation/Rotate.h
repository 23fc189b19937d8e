#pragma once
// Spins its object about the vertical at 100 degrees per second.

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class Rotate : public Component {
public:
    static void Reflect(Fields<Rotate>&) {}
    glm::vec3 angle{0.0f};

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

}  // namespace bt
