#pragma once
// Sprites drawn from recipes: a list of filled shapes (rectangles with
// rounded corners, circles, polygons) in the sprite's own pixel units, so the
// HUD's pictures (weapon icons) live in data as text and the repository holds
// no image files. Rasterising is pure code (4x4 samples per pixel for smooth
// edges) and needs no GL context; the window registers the results with the
// renderer by name.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "host/FileSystem.h"

namespace bt {

struct SpriteShape {
    enum class Kind { RECT, CIRCLE, POLYGON };
    Kind kind = Kind::RECT;
    glm::vec4 color{1.0f};
    glm::vec2 min{0.0f}, max{0.0f};  // RECT corners
    float radius = 0.0f;              // RECT corner radius, CIRCLE radius
    glm::vec2 center{0.0f};           // CIRCLE
    std::vector<glm::vec2> points;    // POLYGON, even-odd filled
};

struct SpriteRecipe {
    std::string name;
    int width = 0, height = 0;
    std::vector<SpriteShape> shapes;  // painted in order, later over earlier
};

struct SpriteImage {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, straight alpha
};

// Rasterises one recipe.
SpriteImage DrawSprite(const SpriteRecipe& recipe);

// Reads {"sprites": [{"name", "size": [w, h], "shapes": [...]}]}: a shape is
// {"rect": [x0, y0, x1, y1], "radius": r} or {"circle": [x, y, r]} or
// {"polygon": [[x, y], ...]}, each with "color": [r, g, b, a] (0..1).
// Coordinates are pixels from the top-left. The first fault is one line in
// `err` naming the sprite and shape.
bool ParseSpriteRecipes(const nlohmann::json& j, std::vector<SpriteRecipe>& out, std::string& err);
bool LoadSpriteRecipes(const Path& file, std::vector<SpriteRecipe>& out, std::string& err);

}  // namespace bt
