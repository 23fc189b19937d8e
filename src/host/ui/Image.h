#pragma once
// An image widget: a colour, an optional sprite by name and a fill amount.

#include <string>

#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class Image : public Component {
public:
    static void Reflect(Fields<Image>& f) {
        f.Field("color", &Image::color).Field("sprite", &Image::sprite).Field("fillAmount", &Image::fillAmount);
    }
    glm::vec4 color{1.0f};
    std::string sprite;
    float fillAmount = 1.0f;
};

}  // namespace bt
