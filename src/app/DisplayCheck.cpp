/*
 * Briefly starts SDL's video subsystem, notes the driver and display count it came up with, and
 * shuts it down before judging them.
 */
#include "app/DisplayCheck.h"

#include <SDL.h>

#include "host/QuietStderr.h"

namespace bt {

std::string NoDisplayReason() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    int started = 0;
    {
        QuietStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        return std::string("no usable video driver (") + SDL_GetError() +
               "); --headless --frames N runs without one";
    }
    // SDL reports these only while video is up, so both are read before the quit.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    const int displays = SDL_GetNumVideoDisplays();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // With "dummy" asked for and started this is true and passes; "dummy" unasked is refused
    // below.
    const bool chosen = asked != nullptr && asked[0] != '\0' && name == asked;
    if (!chosen && (name.empty() || name == "offscreen" || name == "dummy" || displays < 1)) {
        return "no display to open a window on (video driver '" + name +
               "'); --headless --frames N runs without one";
    }
    return {};
}

}  // namespace bt
