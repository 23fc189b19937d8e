#pragma once
// `--input FILE`: a run driven through the on-screen controls from a file,
// headless or in a window. The file is a JSON array of steps, each at a frame
// of the run (0 is the first):
//   {"frame": 600, "press": "PauseButton"}  press the named UI object
//   {"frame": 900, "key": "Escape"}         a key tapped (down, up a frame later)
// Keys: "Escape", "Return", "Space".

#include <string>

#include "host/FileSystem.h"
#include "host/input/SyntheticInput.h"

namespace bt {

// Queues the file's steps on `input`; "" or one line naming the file and the
// faulty step.
std::string LoadInputScript(const Path& file, SyntheticInput& input);

}  // namespace bt
