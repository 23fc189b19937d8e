#pragma once
// A text label. The desktop renderer draws it; logic only sets its content.

#include <string>

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class Text : public Component {
public:
    static void Reflect(Fields<Text>& f) {
        f.Field("text", &Text::text).Field("fontSize", &Text::fontSize).Field("color", &Text::color);
    }
    std::string text;
    float fontSize = 24.0f;
    glm::vec4 color{1.0f};
};

}  // namespace bt
