#pragma once
// The root of a screen-space UI. Its children are laid out inside the
// screen's safe area (or the whole screen) and scaled from a reference
// resolution: at the reference size one canvas unit is one pixel; otherwise
// the scale follows the width (matchWidthOrHeight 0), the height (1) or a
// blend of the two in log space (0.5).
// In EXPAND mode the scale is the largest at which the whole reference
// rectangle still fits on the screen, so a layout made for the reference fits
// every screen; with followOrientation the reference is turned on its side
// for a portrait screen (1280x720 becomes 720x1280), so a layout's short side
// is at least the reference's short side in both orientations.
// Canvases are drawn in sortOrder (higher on top); pointers try the top one
// first. A canvas needs an enabled GraphicRaycaster on its object to take
// pointer events.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/input/Screen.h"

namespace bt {

enum class CanvasScaleMode : int32_t { MATCH_WIDTH_OR_HEIGHT = 0, EXPAND = 1 };

class Canvas : public Component {
public:
    static void Reflect(Fields<Canvas>& f);

    glm::vec2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 0.5f;
    CanvasScaleMode scaleMode = CanvasScaleMode::MATCH_WIDTH_OR_HEIGHT;
    bool followOrientation = false;
    // Off: one canvas unit is always one pixel.
    bool scaleWithScreenSize = true;
    bool useSafeArea = true;
    int32_t sortOrder = 0;

    float ScaleFactor() const;
    // The rectangle its children are laid out in.
    ScreenRect RootRect() const;

    // Enabled canvases on active objects, in the order they were enabled.
    static const std::vector<Canvas*>& Active();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace bt
