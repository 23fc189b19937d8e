/*
 * Computes the scale and layout rectangle of a canvas from the current screen, and keeps a shared
 * list of enabled canvases. OnEnable and OnDisable maintain that list, which Active exposes
 * directly, so enabling or disabling a canvas while looping over it invalidates the loop.
 */
#include "host/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {
std::vector<Canvas*>& ActiveList() {
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

void Canvas::Reflect(Fields<Canvas>& f) {
    f.Field("referenceResolution", &Canvas::referenceResolution);
    f.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    f.Field("scaleMode", &Canvas::scaleMode).Field("followOrientation", &Canvas::followOrientation);
    f.Field("scaleWithScreenSize", &Canvas::scaleWithScreenSize);
    f.Field("useSafeArea", &Canvas::useSafeArea);
    f.Field("sortOrder", &Canvas::sortOrder);
}

float Canvas::ScaleFactor() const {
    if (!scaleWithScreenSize || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    glm::vec2 reference = referenceResolution;
    const bool portrait = Screen::Height() > Screen::Width();
    const bool referencePortrait = reference.y > reference.x;
    // A square counts as landscape on both sides of this comparison.
    if (followOrientation && portrait != referencePortrait) reference = glm::vec2(reference.y, reference.x);
    const float w = static_cast<float>(Screen::Width()) / reference.x;
    const float h = static_cast<float>(Screen::Height()) / reference.y;
    if (scaleMode == CanvasScaleMode::EXPAND) return std::min(w, h);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms gives a geometric mean: with w = 2, h = 1 and m = 0.5 the scale is
    // 2^0.5, about 1.41, where EXPAND gives 1.
    return std::exp2(std::log2(w) * (1.0f - m) + std::log2(h) * m);
}

ScreenRect Canvas::RootRect() const {
    return useSafeArea ? Screen::SafeArea() : Screen::Full();
}

const std::vector<Canvas*>& Canvas::Active() {
    return ActiveList();
}

void Canvas::OnEnable() {
    auto& list = ActiveList();
    // The search keeps a canvas from being listed twice.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Canvas::OnDisable() {
    std::erase(ActiveList(), this);
}

}  // namespace bt
