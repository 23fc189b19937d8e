#pragma once
// Where the game's data folder (scenes, templates, levels, sounds) is found:
// --data-root, else $BT_DATA, else "../share/blocktide" beside the program
// (the installed layout), else, for a program run from its build tree, the
// source tree it was built from.

#include <string>

#include "host/FileSystem.h"

namespace bt {

struct DataRoot {
    Path dir;           // empty when none was found
    std::string error;  // one line when empty
};

// option: the --data-root value, or "".
DataRoot FindDataRoot(const std::string& option);

// The folder of the running program (from /proc/self/exe); empty if unknown.
Path ProgramDir();

}  // namespace bt
