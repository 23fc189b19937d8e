#include "host/input/Screen.h"

#include <algorithm>

#include <glm/common.hpp>

namespace bt {

namespace {
int g_width = Screen::DEFAULT_WIDTH;
int g_height = Screen::DEFAULT_HEIGHT;
bool g_hasSafeArea = false;
ScreenRect g_safeArea;
}  // namespace

ScreenRect ScreenRect::Intersect(const ScreenRect& o) const {
    ScreenRect r{glm::max(min, o.min), glm::min(max, o.max)};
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
    return g_hasSafeArea ? g_safeArea.Intersect(Full()) : Full();
}

void Screen::SetSafeArea(const ScreenRect& area) {
    g_safeArea = area;
    g_hasSafeArea = true;
}

void Screen::ClearSafeArea() {
    g_hasSafeArea = false;
}

void Screen::Reset() {
    g_width = DEFAULT_WIDTH;
    g_height = DEFAULT_HEIGHT;
    g_hasSafeArea = false;
}

}  // namespace bt
