#pragma once
// Modify() gives a tree a random turn and size (called from level-building data).

#include <glm/vec2.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class TreeModificator : public Component {
public:
    static void Reflect(Fields<TreeModificator>& f) {
        f.Field("YrotationRange", &TreeModificator::YrotationRange)
            .Field("ScaleRange", &TreeModificator::ScaleRange)
            .Operation("Modify", &TreeModificator::Modify);
    }
    glm::vec2 YrotationRange{0.0f, 360.0f};
    glm::vec2 ScaleRange{0.8f, 1.2f};
    void Modify();
};

}  // namespace bt
