/*
 * Scrolls by changing the content element's anchoredPosition. Drags and wheel notches both end in
 * ScrollBy, which converts pixels to canvas units and then calls Clamp. Clamp compares the screen
 * rectangles of content and viewport and shifts the content back within its limits.
 */
#include "host/ui/ScrollContent.h"

#include "host/SceneObject.h"

namespace bt {

void ScrollContent::Reflect(Fields<ScrollContent>& f) {
    f.Field("content", &ScrollContent::content).Field("horizontal", &ScrollContent::horizontal);
    f.Field("vertical", &ScrollContent::vertical)
        .Field("scrollSensitivity", &ScrollContent::scrollSensitivity);
}

void ScrollContent::ScrollBy(glm::vec2 screenDelta) {
    RectTransform* c = content.Get();
    if (c == nullptr) return;
    const float scale = RectTransform::ScaleOf(*Owner());
    if (!(scale > 0.0f)) return;
    if (horizontal) c->anchoredPosition.x += screenDelta.x / scale;
    if (vertical) c->anchoredPosition.y += screenDelta.y / scale;
    Clamp();
}

void ScrollContent::ScrollWheel(float notches) {
    const float scale = RectTransform::ScaleOf(*Owner());
    // Wheel away from the user shows what is above: the content moves down.
    const float d = -notches * scrollSensitivity * scale;
    // d includes the scale because ScrollBy divides it out again, so a notch moves
    // scrollSensitivity canvas units. Vertical wins when both axes are on.
    if (vertical) {
        ScrollBy({0.0f, d});
    } else if (horizontal) {
        ScrollBy({-d, 0.0f});
    }
}

namespace {
// How far content [cMin, cMax] must move to cover viewport [vMin, vMax]
// (or, when shorter, to rest against the start edge).
float Correction(float vMin, float vMax, float cMin, float cMax, bool restAtMax) {
    // Tested first because shorter content cannot cover both edges. Viewport 0 to 100 with content
    // 0 to 60 gives 40 with restAtMax, 0 without.
    if (cMax - cMin <= vMax - vMin) return restAtMax ? vMax - cMax : vMin - cMin;
    if (cMin > vMin) return vMin - cMin;
    if (cMax < vMax) return vMax - cMax;
    return 0.0f;
}
}  // namespace

void ScrollContent::Clamp() {
    RectTransform* c = content.Get();
    if (c == nullptr) return;
    const float scale = RectTransform::ScaleOf(*Owner());
    if (!(scale > 0.0f)) return;
    const ScreenRect view = RectTransform::RectOf(*Owner());
    const ScreenRect r = c->WorldRect();
    if (horizontal)
        c->anchoredPosition.x += Correction(view.min.x, view.max.x, r.min.x, r.max.x, false) / scale;
    // Screen y grows upwards, so the max edge is the top, where short content rests.
    if (vertical) c->anchoredPosition.y += Correction(view.min.y, view.max.y, r.min.y, r.max.y, true) / scale;
}

glm::vec2 ScrollContent::ScrollOffset() const {
    const RectTransform* c = content.Get();
    if (c == nullptr) return glm::vec2(0.0f);
    const float scale = RectTransform::ScaleOf(*Owner());
    const ScreenRect view = RectTransform::RectOf(*Owner());
    const ScreenRect r = c->WorldRect();
    return {(view.min.x - r.min.x) / scale, (r.max.y - view.max.y) / scale};
}

}  // namespace bt
