#pragma once
// The levels a tool is asked about, written as the menu names them:
// "Downtown 1-10,Harbor 3,Suburb 2-4" — comma-separated entries, each a
// world's name, one space, and a level number or a range "a-b" (a <= b).

#include <string>
#include <string_view>
#include <vector>

#include "app/LevelScenes.h"

namespace bt {

// "" and out set to the scene names in the order given (a level named twice
// is kept once, where it first appears), or one line starting with `what`:
// an unknown world (with the known ones), a level the world does not have
// (with its range), a reversed range, or an entry that is not
// "<World> <n>" / "<World> <a>-<b>".
std::string ParseLevelRange(std::string_view what, std::string_view text, const std::vector<WorldLevels>& worlds,
                            std::vector<std::string>& out);

}  // namespace bt
