#pragma once
// Base of the widgets that draw something (images, text labels): a colour and
// whether pointers can hit it. Header-only, like Image and Text, so game code
// that only sets labels and colours needs no UI library.

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    // Pointers that hit this graphic go to it (and its parents' handlers)
    // and stop there; graphics below it do not see them.
    bool raycastTarget = true;

protected:
    template <typename T>
    static void ReflectGraphic(Fields<T>& f) {
        f.template Field<glm::vec4>("color", &T::color);
        f.template Field<bool>("raycastTarget", &T::raycastTarget);
    }
};

}  // namespace bt
