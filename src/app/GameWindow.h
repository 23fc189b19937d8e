#pragma once
// The game in a window: the composed game systems (GameSetup.h) with only
// the window's pieces added: the renderer and the window loop, the SDL
// devices feeding the input state, the renderer's font measuring the UI,
// the particle drawing, and the window losing the focus asking the level to
// pause.

#include "app/GameSetup.h"
#include "app/Windowed.h"
#include "host/Engine.h"

namespace bt {

WindowedResult RunGameWindowed(GameSystems& systems, WindowedOptions options);

}  // namespace bt
