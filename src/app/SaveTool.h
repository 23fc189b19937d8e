#pragma once
// `blocktide save dump FILE` and `blocktide save write FILE`.

#include <iosfwd>
#include <string>

namespace bt {

// Prints the save file as JSON; 0, or 1 with the reason on err.
int SaveDump(const std::string& file, std::ostream& out, std::ostream& err);
// Reads that JSON from in and writes the file atomically; 0 or 1.
int SaveWrite(const std::string& file, std::istream& in, std::ostream& err);

}  // namespace bt
