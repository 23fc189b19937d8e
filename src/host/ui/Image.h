#pragma once
// An image widget: a colour, an optional sprite by name and a fill amount.

#include <string>

#include <glm/vec4.hpp>

#include "host/ui/Graphic.h"

namespace bt {

class Image : public Graphic {
public:
    static void Reflect(Fields<Image>& f) {
        ReflectGraphic(f);
        f.Field("sprite", &Image::sprite).Field("fillAmount", &Image::fillAmount);
        f.Field("cornerRadius", &Image::cornerRadius);
    }
    std::string sprite;
    float fillAmount = 1.0f;    // 0..1, filled from the left
    float cornerRadius = 0.0f;  // in canvas units
};

}  // namespace bt
