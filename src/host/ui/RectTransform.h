#pragma once
// Layout of a UI element inside its parent's rectangle. All lengths are in
// canvas units (the canvas scales them to pixels).
//
// The anchors are fractions of the parent's rectangle (0,0 bottom-left,
// 1,1 top-right). With both anchors at one point the element has the size
// sizeDelta and its pivot sits anchoredPosition away from that point; with
// the anchors apart the element stretches with the parent and sizeDelta is
// what it adds to the anchored span. The pivot is the element's own
// reference point (0.5,0.5 the centre).
//
// It has no virtual members beyond Component's, so headers of other widgets
// may hold handles to it without the UI library.

#include <glm/vec2.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/input/Screen.h"

namespace bt {

class RectTransform : public Component {
public:
    static void Reflect(Fields<RectTransform>& f) {
        f.Field("anchorMin", &RectTransform::anchorMin).Field("anchorMax", &RectTransform::anchorMax);
        f.Field("pivot", &RectTransform::pivot).Field("anchoredPosition", &RectTransform::anchoredPosition);
        f.Field("sizeDelta", &RectTransform::sizeDelta);
    }

    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};

    // The rectangle inside a parent rectangle, at scale pixels per unit.
    ScreenRect ComputeRect(const ScreenRect& parent, float scale) const;
    // The point the pivot is measured from, in the parent rectangle.
    glm::vec2 AnchorReference(const ScreenRect& parent) const;

    // Where the element is on screen now, walking up to its canvas.
    ScreenRect WorldRect() const;
    // The pivot's screen position.
    glm::vec2 ScreenPosition() const;
    // Moves the pivot to a screen position (changes anchoredPosition).
    void SetScreenPosition(glm::vec2 screen);
    // Screen pixels per canvas unit for this element.
    float CanvasScale() const;

    // The rectangle children of this object are laid out in: a canvas's
    // root, a rect transform's rectangle, or the parent's for plain objects.
    static ScreenRect RectOf(const SceneObject& object);
    static float ScaleOf(const SceneObject& object);

private:
    ScreenRect ParentRect() const;
};

}  // namespace bt
