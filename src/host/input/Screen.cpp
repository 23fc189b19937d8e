/*
 * Keeps the screen size and the safe area in file-level variables shared by all callers. SafeArea
 * works out its result on each call from the current size, so a resize needs no update of the
 * stored rectangle or insets. A stored rectangle takes precedence over the insets.
 */
#include "host/input/Screen.h"

#include <algorithm>
#include <cstdlib>

#include <glm/common.hpp>

namespace bt {

namespace {
int g_width = Screen::DEFAULT_WIDTH;
int g_height = Screen::DEFAULT_HEIGHT;
bool g_hasSafeArea = false;
ScreenRect g_safeArea;
ScreenInsets g_insets;
}  // namespace

ScreenRect ScreenRect::Intersect(const ScreenRect& o) const {
    ScreenRect r{glm::max(min, o.min), glm::min(max, o.max)};
    // Rectangles that do not meet would leave max below min; 0..10 against 20..30 on x becomes the
    // empty 20..20.
    r.max = glm::max(r.max, r.min);
    return r;
}

int Screen::Width() {
    return g_width;
}
int Screen::Height() {
    return g_height;
}

ScreenRect Screen::Full() {
    return ScreenRect{glm::vec2(0.0f), glm::vec2(static_cast<float>(g_width), static_cast<float>(g_height))};
}

void Screen::SetSize(int width, int height) {
    // A zero-sized window (minimised) keeps one pixel so ratios stay finite.
    g_width = std::max(1, width);
    g_height = std::max(1, height);
}

ScreenRect Screen::SafeArea() {
    if (g_hasSafeArea) return g_safeArea.Intersect(Full());
    const ScreenRect full = Full();
    // y points up, so the bottom inset moves min and the top inset moves max.
    ScreenRect r{full.min + glm::vec2(g_insets.left, g_insets.bottom),
                 full.max - glm::vec2(g_insets.right, g_insets.top)};
    // Insets wider than the screen leave an empty area, never a negative one.
    r.max = glm::max(r.max, r.min);
    return r.Intersect(full);
}

void Screen::SetSafeArea(const ScreenRect& area) {
    g_safeArea = area;
    g_hasSafeArea = true;
}

void Screen::SetSafeInsets(const ScreenInsets& insets) {
    g_insets = insets;
}

void Screen::ClearSafeArea() {
    g_hasSafeArea = false;
    g_insets = ScreenInsets{};
}

bool Screen::ParseInsets(const char* text, ScreenInsets& out) {
    if (text == nullptr) return false;
    float v[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        v[i] = std::strtof(p, &end);
        // Rejects a missing number and, through the negated comparison, NaN; the upper bound also
        // stops infinity.
        if (end == p || !(v[i] >= 0.0f) || v[i] > 1.0e6f) return false;
        p = end;
        if (i < 3) {
            if (*p != ',') return false;
            ++p;
        }
    }
    if (*p != '\0') return false;
    // Written only after the whole text has parsed, so a failure leaves out untouched.
    out = ScreenInsets{v[0], v[1], v[2], v[3]};
    return true;
}

void Screen::Reset() {
    g_width = DEFAULT_WIDTH;
    g_height = DEFAULT_HEIGHT;
    g_hasSafeArea = false;
    g_insets = ScreenInsets{};
}

}  // namespace bt
