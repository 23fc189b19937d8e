#pragma once
// The size of the screen the game draws to, in pixels, and the safe area
// inside it (the part not covered by notches or rounded corners).
//
// Screen space is in pixels with the origin at the bottom-left corner, x to
// the right and y up. Pointer positions, UI rectangles and the sticks all use
// it; only the renderer's draw list flips to a top-left origin.

#include <glm/vec2.hpp>

namespace bt {

// An axis-aligned rectangle in screen pixels.
struct ScreenRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    glm::vec2 Size() const { return max - min; }
    glm::vec2 Center() const { return (min + max) * 0.5f; }
    float Width() const { return max.x - min.x; }
    float Height() const { return max.y - min.y; }
    // Edges included on the bottom-left, excluded on the top-right, so two
    // rectangles sharing an edge never both contain a point.
    bool Contains(const glm::vec2& p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
    }
    ScreenRect Intersect(const ScreenRect& o) const;
    bool operator==(const ScreenRect& o) const { return min == o.min && max == o.max; }
};

// Widths of the screen's edges the safe area leaves out, in pixels.
struct ScreenInsets {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    bool operator==(const ScreenInsets& o) const = default;
};

class Screen {
public:
    static constexpr int DEFAULT_WIDTH = 1280;
    static constexpr int DEFAULT_HEIGHT = 720;

    static int Width();
    static int Height();
    static ScreenRect Full();
    // Resizes; a safe area that was never set follows the full screen.
    static void SetSize(int width, int height);
    static ScreenRect SafeArea();
    static void SetSafeArea(const ScreenRect& area);
    // A safe area kept as insets from the edges, so it follows resizes (a
    // notch stays the same width when the window changes size). A rectangle
    // set with SetSafeArea wins over it.
    static void SetSafeInsets(const ScreenInsets& insets);
    // Forgets both the rectangle and the insets.
    static void ClearSafeArea();
    // "left,top,right,bottom" in pixels, each a number >= 0 (the form of the
    // BT_SAFE_INSETS setting that simulates a notched phone on a desktop).
    static bool ParseInsets(const char* text, ScreenInsets& out);
    // Back to the default size with no safe area (tests).
    static void Reset();
};

}  // namespace bt
