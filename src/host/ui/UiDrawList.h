#pragma once
// What the UI hands to the renderer each frame: screen-space quads and text
// runs, in drawing order (back to front). Pixels, origin at the top left.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace bt {

struct UiQuad {
    glm::vec2 min{0.0f};  // top-left corner in pixels
    glm::vec2 max{0.0f};  // bottom-right corner in pixels
    glm::vec4 color{1.0f};
    std::string sprite;  // empty: a plain coloured quad; else a sprite name
    glm::vec2 uvMin{0.0f}, uvMax{1.0f};
    float cornerRadius = 0.0f;  // rounded corners in pixels
    float fillAmount = 1.0f;    // horizontal fill from the left, 0..1
    // When set, only the part inside clipMin..clipMax (top-left pixels) shows.
    bool clipped = false;
    glm::vec2 clipMin{0.0f}, clipMax{0.0f};
};

enum class TextAlign : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };

struct UiText {
    std::string text;     // UTF-8, may hold Chinese
    glm::vec2 min{0.0f};  // the box the text is laid out in
    glm::vec2 max{0.0f};
    float size = 24.0f;  // pixel height
    glm::vec4 color{1.0f};
    TextAlign align = TextAlign::LEFT;
    bool verticalCenter = true;
    bool clipped = false;  // as UiQuad
    glm::vec2 clipMin{0.0f}, clipMax{0.0f};
};

struct UiDrawItem {
    enum class Kind : int32_t { QUAD, TEXT } kind = Kind::QUAD;
    UiQuad quad;
    UiText text;
};

struct UiDrawList {
    std::vector<UiDrawItem> items;
    void Clear() { items.clear(); }
    // Screen size the list was built for, in pixels.
    glm::vec2 screenSize{0.0f};
};

}  // namespace bt
