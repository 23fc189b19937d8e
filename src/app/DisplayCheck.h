#pragma once
// Whether a window can be shown to anyone. Without a display (SSH, a
// container) SDL falls back to its off-screen driver, where a window opens
// invisibly and the game would run unseen for ever.

#include <string>

namespace bt {

// "" when SDL has a video driver with a display, else the one line to print
// (it names --headless). A driver chosen in SDL_VIDEODRIVER is taken as is.
std::string NoDisplayReason();

}  // namespace bt
