#pragma once
// A text label. The renderer lays it out in the element's rectangle; logic
// only sets its content.

#include <string>

#include <glm/vec4.hpp>

#include "host/ui/Graphic.h"
#include "host/ui/UiDrawList.h"

namespace bt {

class Text : public Graphic {
public:
    static void Reflect(Fields<Text>& f) {
        ReflectGraphic(f);
        f.Field("text", &Text::text).Field("fontSize", &Text::fontSize);
        f.Field("alignment", &Text::alignment).Field("bestFit", &Text::bestFit);
        f.Field("minFontSize", &Text::minFontSize);
    }
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 24.0f;  // in canvas units
    // 0 left, 1 centre, 2 right.
    TextAlign alignment = TextAlign::LEFT;
    // Shrinks the size (down to minFontSize) until the text fits the width.
    bool bestFit = false;
    float minFontSize = 10.0f;
};

}  // namespace bt
