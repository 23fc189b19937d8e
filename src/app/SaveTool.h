#pragma once
// `blocktide save dump FILE` and `blocktide save write FILE`.

#include <iosfwd>
#include <string>

namespace bt {

// Prints the save file as JSON; 0, or 1 with the reason on err.
int SaveDump(const std::string& file, std::ostream& out, std::ostream& err);
// Reads that JSON from in and writes the file atomically; 0 or 1. Refuses
// (1, nothing written) what the game would refuse or set aside on reading:
// a file over the size cap or the reader's limits, negative coins or scores.
int SaveWrite(const std::string& file, std::istream& in, std::ostream& err);

}  // namespace bt
