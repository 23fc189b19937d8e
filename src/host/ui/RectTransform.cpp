/*
 * Turns anchors, pivot and offsets into screen rectangles, worked out afresh on each call.
 * WorldRect needs the parent's rectangle, which RectOf gets from the parent's own WorldRect, and
 * so on upwards. The climb ends at a canvas's root rectangle or, with no parent left, at the full
 * screen. The scale comes from a separate walk to the nearest canvas.
 */
#include "host/ui/RectTransform.h"

#include <glm/common.hpp>

#include "host/SceneObject.h"
#include "host/ui/Canvas.h"
#include "host/ui/UiKinds.h"

namespace bt {

glm::vec2 RectTransform::AnchorReference(const ScreenRect& parent) const {
    const glm::vec2 size = parent.Size();
    const glm::vec2 a = parent.min + size * anchorMin;
    const glm::vec2 b = parent.min + size * anchorMax;
    // With the anchors apart, the reference lies between them at the pivot's fraction: anchors at
    // pixels 0 and 400 with pivot 0.25 give 100.
    return glm::mix(a, b, pivot);
}

ScreenRect RectTransform::ComputeRect(const ScreenRect& parent, float scale) const {
    const glm::vec2 size = parent.Size();
    const glm::vec2 a = parent.min + size * anchorMin;
    const glm::vec2 b = parent.min + size * anchorMax;
    // Only the offsets are scaled, as the anchor points are already in pixels. Both anchors at
    // pixel 200, size 100, pivot 0.5 and scale 2 give 100 to 300.
    const glm::vec2 offsetMin = anchoredPosition - sizeDelta * pivot;
    const glm::vec2 offsetMax = anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot);
    return ScreenRect{a + offsetMin * scale, b + offsetMax * scale};
}

// The lookups below run for every widget that follows its layout on every
// frame (the sticks): they use the kinds the UI keeps on each component
// instead of casting every component of every parent.
namespace {
const Canvas* CanvasOn(const SceneObject& object) {
    return static_cast<const Canvas*>(FirstOfUiKind(object, UI_KIND_CANVAS));
}
}  // namespace

float RectTransform::ScaleOf(const SceneObject& object) {
    for (const Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
        if (const Canvas* canvas = CanvasOn(*t->Owner())) return canvas->ScaleFactor();
    }
    return 1.0f;
}

ScreenRect RectTransform::RectOf(const SceneObject& object) {
    // The canvas is checked first, so a rect transform on the same object does not change the root
    // rectangle.
    if (const Canvas* canvas = CanvasOn(object)) return canvas->RootRect();
    if (const auto* rt = static_cast<const RectTransform*>(FirstOfUiKind(object, UI_KIND_RECT_TRANSFORM)))
        return rt->WorldRect();
    const Transform* parent = object.GetTransform().Parent();
    return parent != nullptr ? RectOf(*parent->Owner()) : Screen::Full();
}

ScreenRect RectTransform::ParentRect() const {
    const Transform* parent = GetTransform().Parent();
    return parent != nullptr ? RectOf(*parent->Owner()) : Screen::Full();
}

ScreenRect RectTransform::WorldRect() const {
    if (const Canvas* canvas = CanvasOn(*Owner())) return canvas->RootRect();
    return ComputeRect(ParentRect(), CanvasScale());
}

float RectTransform::CanvasScale() const {
    return ScaleOf(*Owner());
}

glm::vec2 RectTransform::ScreenPosition() const {
    const ScreenRect r = WorldRect();
    return r.min + r.Size() * pivot;
}

void RectTransform::SetScreenPosition(glm::vec2 screen) {
    const float scale = CanvasScale();
    if (!(scale > 0.0f)) return;
    // Inverts ComputeRect, which puts the pivot at the anchor reference plus anchoredPosition
    // times scale.
    anchoredPosition = (screen - AnchorReference(ParentRect())) / scale;
}

}  // namespace bt
