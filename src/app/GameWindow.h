#pragma once
// The game in a window: the composed game systems (GameSetup.h) with only
// the window's pieces added: the renderer and the window loop, the SDL
// devices feeding the input state, the renderer's font measuring the UI,
// the particle drawing, and the window losing the focus asking the level to
// pause. The run can be recorded and played back (GameWindowReplay).

#include "app/GameSetup.h"
#include "app/Windowed.h"
#include "host/Engine.h"

namespace bt {

class ReplayRecorder;

struct GameWindowReplay {
    // Records every frame of the run; F9 starts writing it into the data
    // folder's "replays" (the whole run so far, then each frame) and, pressed
    // again, ends that file. A red "REC" mark shows meanwhile.
    ReplayRecorder* recorder = nullptr;
    // The run plays a recording: the devices, the window's size and its focus
    // do not reach the game.
    bool playback = false;
};

WindowedResult RunGameWindowed(GameSystems& systems, WindowedOptions options, GameWindowReplay replay = {});

}  // namespace bt
