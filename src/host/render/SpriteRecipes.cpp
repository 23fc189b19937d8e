/*
 * Turns JSON sprite descriptions into RGBA pixel images on the CPU. Loading reads the file into a
 * JSON tree, which the parser checks and turns into recipes of a size and an ordered list of
 * shapes. Drawing is a separate step that takes one recipe, tests sample points in each pixel
 * against each shape, and paints the shapes in list order, so later ones lie on top. Drawing does
 * no checks of its own and counts on the size limits and point counts the parser enforces.
 */
#include "host/render/SpriteRecipes.h"

#include <algorithm>
#include <cmath>

#include <glm/vec3.hpp>

#include <nlohmann/json.hpp>

#include "host/JsonFile.h"

namespace bt {

namespace {

// 4 x 4 gives 16 points a pixel, so a shape's cover moves in steps of 1/16; drawing time grows
// with the square of this.
constexpr int SAMPLES = 4;  // per axis
// Bounds the image buffer: 1024 x 1024 x 4 bytes is 4 MiB at the largest.
constexpr int MAX_SIDE = 1024;

bool Covers(const SpriteShape& s, glm::vec2 p) {
    switch (s.kind) {
        case SpriteShape::Kind::RECT: {
            if (p.x < s.min.x || p.y < s.min.y || p.x > s.max.x || p.y > s.max.y) return false;
            // Capped at half the shorter side so opposite corners can't overlap: a 10 x 4
            // rectangle with radius 5 gets 2. Zero or less means square corners.
            const float r = std::min({s.radius, (s.max.x - s.min.x) * 0.5f, (s.max.y - s.min.y) * 0.5f});
            if (r <= 0.0f) return true;
            // Distance to the inner rectangle shrunk by the radius.
            const float dx = std::max({s.min.x + r - p.x, 0.0f, p.x - (s.max.x - r)});
            const float dy = std::max({s.min.y + r - p.y, 0.0f, p.y - (s.max.y - r)});
            // Away from the corners dx or dy is 0 and the point passes. For a 10 x 10 rectangle at
            // the origin with radius 3, (1, 1) gives 4 + 4 <= 9, inside; (0.5, 0.5) gives 12.5,
            // outside.
            return dx * dx + dy * dy <= r * r;
        }
        case SpriteShape::Kind::CIRCLE: {
            const glm::vec2 d = p - s.center;
            return d.x * d.x + d.y * d.y <= s.radius * s.radius;
        }
        case SpriteShape::Kind::POLYGON: {
            bool inside = false;
            const size_t n = s.points.size();
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const glm::vec2 a = s.points[i], b = s.points[j];
                // Even-odd rule: each edge crossed to the right of p flips the answer, so
                // self-overlapping parts can become holes. The uneven comparison (> on both ends)
                // counts a shared corner once and skips level edges, which also keeps b.y - a.y
                // from being zero.
                if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
            }
            return inside;
        }
    }
    return false;
}

// Demands exactly n numbers. On failure `out` may be partly filled, so callers must not use it.
bool ReadVec(const nlohmann::json& j, size_t n, float* out) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

}  // namespace

SpriteImage DrawSprite(const SpriteRecipe& recipe) {
    SpriteImage img{recipe.name, recipe.width, recipe.height, {}};
    img.rgba.assign(static_cast<size_t>(recipe.width) * static_cast<size_t>(recipe.height) * 4, 0);
    // One cover per shape, reused for each pixel and therefore cleared at the start of it.
    std::vector<float> cover(recipe.shapes.size());
    for (int y = 0; y < recipe.height; ++y) {
        for (int x = 0; x < recipe.width; ++x) {
            std::fill(cover.begin(), cover.end(), 0.0f);
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel, so an edge on a
                    // whole coordinate stays sharp.
                    const glm::vec2 p(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / SAMPLES,
                                      static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / SAMPLES);
                    for (size_t i = 0; i < recipe.shapes.size(); ++i) {
                        if (Covers(recipe.shapes[i], p)) cover[i] += 1.0f / (SAMPLES * SAMPLES);
                    }
                }
            }
            // Paint the shapes over each other ("over" compositing, straight alpha).
            glm::vec4 out(0.0f);
            for (size_t i = 0; i < recipe.shapes.size(); ++i) {
                const glm::vec4& c = recipe.shapes[i].color;
                const float a = c.a * cover[i];
                // Also avoids dividing 0 by 0 below while the pixel is still empty.
                if (a <= 0.0f) continue;
                const float outA = a + out.a * (1.0f - a);
                // Half-covered opaque red, then half-covered opaque blue: outA = 0.5 + 0.5 x 0.5 =
                // 0.75, and the colour is (0.5 blue + 0.25 red) / 0.75, two thirds blue.
                const glm::vec3 rgb = (glm::vec3(c) * a + glm::vec3(out) * out.a * (1.0f - a)) / outA;
                out = glm::vec4(rgb, outA);
            }
            uint8_t* px = &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(recipe.width) + static_cast<size_t>(x)) * 4];
            // The parser doesn't limit colour values, so they are clamped before the conversion to
            // bytes.
            for (int k = 0; k < 4; ++k) px[k] = static_cast<uint8_t>(std::lround(std::clamp(out[k], 0.0f, 1.0f) * 255.0f));
        }
    }
    return img;
}

// Appends to `out` without clearing it; on failure the sprites before the bad one remain there.
bool ParseSpriteRecipes(const nlohmann::json& j, std::vector<SpriteRecipe>& out, std::string& err) {
    if (!j.is_object() || !j.contains("sprites") || !j["sprites"].is_array()) {
        err = "sprite recipes: expected {\"sprites\": [...]}";
        return false;
    }
    for (const nlohmann::json& s : j["sprites"]) {
        SpriteRecipe r;
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
            err = "sprite recipes: a sprite without a \"name\"";
            return false;
        }
        r.name = s["name"].get<std::string>();
        float size[2];
        if (!s.contains("size") || !ReadVec(s["size"], 2, size) || size[0] < 1 || size[1] < 1 || size[0] > MAX_SIDE ||
            size[1] > MAX_SIDE) {
            err = "sprite '" + r.name + "': \"size\" must be [width, height] of 1.." + std::to_string(MAX_SIDE);
            return false;
        }
        // Fractions are cut off: 32.7 becomes 32.
        r.width = static_cast<int>(size[0]);
        r.height = static_cast<int>(size[1]);
        // Named so that the reference below has something to refer to; a sprite without shapes is
        // valid and comes out transparent.
        const nlohmann::json empty = nlohmann::json::array();
        const nlohmann::json& shapes = s.contains("shapes") ? s["shapes"] : empty;
        if (!shapes.is_array()) {
            err = "sprite '" + r.name + "': \"shapes\" must be a list";
            return false;
        }
        for (size_t i = 0; i < shapes.size(); ++i) {
            const nlohmann::json& sh = shapes[i];
            const std::string where = "sprite '" + r.name + "', shape " + std::to_string(i + 1);
            SpriteShape shape;
            // Opaque white unless the shape names a colour.
            float c[4] = {1, 1, 1, 1};
            if (!sh.is_object() || (sh.contains("color") && !ReadVec(sh["color"], 4, c))) {
                err = where + ": \"color\" must be [r, g, b, a]";
                return false;
            }
            shape.color = glm::vec4(c[0], c[1], c[2], c[3]);
            float v[4];
            // The first key found decides the kind: a shape with both "rect" and "circle" is a
            // rectangle.
            if (sh.contains("rect")) {
                if (!ReadVec(sh["rect"], 4, v)) {
                    err = where + ": \"rect\" must be [x0, y0, x1, y1]";
                    return false;
                }
                shape.kind = SpriteShape::Kind::RECT;
                // Opposite corners may come in either order: [10, 8, 2, 3] gives min (2, 3) and
                // max (10, 8), as Covers needs.
                shape.min = glm::vec2(std::min(v[0], v[2]), std::min(v[1], v[3]));
                shape.max = glm::vec2(std::max(v[0], v[2]), std::max(v[1], v[3]));
                if (sh.contains("radius") && sh["radius"].is_number()) shape.radius = sh["radius"].get<float>();
            } else if (sh.contains("circle")) {
                if (!ReadVec(sh["circle"], 3, v) || v[2] < 0) {
                    err = where + ": \"circle\" must be [x, y, radius]";
                    return false;
                }
                shape.kind = SpriteShape::Kind::CIRCLE;
                shape.center = glm::vec2(v[0], v[1]);
                shape.radius = v[2];
            } else if (sh.contains("polygon")) {
                const nlohmann::json& pts = sh["polygon"];
                if (!pts.is_array() || pts.size() < 3) {
                    err = where + ": \"polygon\" needs at least 3 points";
                    return false;
                }
                shape.kind = SpriteShape::Kind::POLYGON;
                for (const nlohmann::json& p : pts) {
                    if (!ReadVec(p, 2, v)) {
                        err = where + ": a polygon point must be [x, y]";
                        return false;
                    }
                    shape.points.emplace_back(v[0], v[1]);
                }
            } else {
                err = where + ": expected \"rect\", \"circle\" or \"polygon\"";
                return false;
            }
            r.shapes.push_back(std::move(shape));
        }
        // Reached only once all its shapes have parsed, so `out` never holds a half-read sprite.
        out.push_back(std::move(r));
    }
    return true;
}

bool LoadSpriteRecipes(const Path& file, std::vector<SpriteRecipe>& out, std::string& err) {
    nlohmann::json j;
    if (!ReadJsonFile(file, j, err)) return false;
    if (!ParseSpriteRecipes(j, out, err)) {
        // Parse errors name only the sprite, so the file is put in front.
        err = file.string() + ": " + err;
        return false;
    }
    return true;
}

}  // namespace bt
