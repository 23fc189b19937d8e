#include "host/ui/RectTransform.h"

#include <glm/common.hpp>

#include "host/SceneObject.h"
#include "host/ui/Canvas.h"

namespace bt {

glm::vec2 RectTransform::AnchorReference(const ScreenRect& parent) const {
    const glm::vec2 size = parent.Size();
    const glm::vec2 a = parent.min + size * anchorMin;
    const glm::vec2 b = parent.min + size * anchorMax;
    return glm::mix(a, b, pivot);
}

ScreenRect RectTransform::ComputeRect(const ScreenRect& parent, float scale) const {
    const glm::vec2 size = parent.Size();
    const glm::vec2 a = parent.min + size * anchorMin;
    const glm::vec2 b = parent.min + size * anchorMax;
    const glm::vec2 offsetMin = anchoredPosition - sizeDelta * pivot;
    const glm::vec2 offsetMax = anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot);
    return ScreenRect{a + offsetMin * scale, b + offsetMax * scale};
}

float RectTransform::ScaleOf(const SceneObject& object) {
    const Canvas* canvas = object.GetComponentInParent<Canvas>();
    return canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
}

ScreenRect RectTransform::RectOf(const SceneObject& object) {
    if (const Canvas* canvas = object.GetComponent<Canvas>()) return canvas->RootRect();
    if (const RectTransform* rt = object.GetComponent<RectTransform>()) return rt->WorldRect();
    const Transform* parent = object.GetTransform().Parent();
    return parent != nullptr ? RectOf(*parent->Owner()) : Screen::Full();
}

ScreenRect RectTransform::ParentRect() const {
    const Transform* parent = GetTransform().Parent();
    return parent != nullptr ? RectOf(*parent->Owner()) : Screen::Full();
}

ScreenRect RectTransform::WorldRect() const {
    if (const Canvas* canvas = Owner()->GetComponent<Canvas>()) return canvas->RootRect();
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
    anchoredPosition = (screen - AnchorReference(ParentRect())) / scale;
}

}  // namespace bt
