#pragma once
// The game in a window: the renderer and the window loop, with the input
// devices, the UI and the particle drawing plugged into the frame, the mouse
// aiming from the player's place on screen, and Esc, a controller's Start or
// the window losing the focus pausing a level in play.

#include "app/Windowed.h"
#include "host/Engine.h"

namespace bt {

WindowedResult RunGameWindowed(Engine& engine, WindowedOptions options);

}  // namespace bt
