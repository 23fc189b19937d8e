#pragma once
// Cutting a UI quad down to a clip rectangle (a scroll view's viewport): the
// geometry shrinks and its texture coordinates follow, so a sprite or a glyph
// shows only its part inside; the shape (rounded corners) stays that of the
// whole quad, since the shader draws it from the quad's own rectangle.

#include <glm/vec2.hpp>

namespace bt::render {

struct ClippedQuad {
    glm::vec2 min, max;      // pixels, top-left origin
    glm::vec2 uvMin, uvMax;  // the texture coordinates of min and max
};

// False when nothing of the quad lies inside clipMin..clipMax.
inline bool ClipQuad(ClippedQuad& q, glm::vec2 clipMin, glm::vec2 clipMax) {
    const glm::vec2 size = q.max - q.min;
    if (!(size.x > 0.0f && size.y > 0.0f)) return false;
    const glm::vec2 lo(q.min.x > clipMin.x ? q.min.x : clipMin.x, q.min.y > clipMin.y ? q.min.y : clipMin.y);
    const glm::vec2 hi(q.max.x < clipMax.x ? q.max.x : clipMax.x, q.max.y < clipMax.y ? q.max.y : clipMax.y);
    if (!(hi.x > lo.x && hi.y > lo.y)) return false;
    const glm::vec2 uvSpan = q.uvMax - q.uvMin;
    const glm::vec2 uvLo = q.uvMin + (lo - q.min) / size * uvSpan;
    const glm::vec2 uvHi = q.uvMin + (hi - q.min) / size * uvSpan;
    q = ClippedQuad{lo, hi, uvLo, uvHi};
    return true;
}

}  // namespace bt::render
