#pragma once
// A folder of the program's own under the system's temporary folder, removed
// with all it holds when this goes (the balance tool's runs, a benchmark's
// progress store).

#include <string>
#include <string_view>

#include "host/FileSystem.h"

namespace bt {

class TempFolder {
public:
    // "<temp>/<prefix>-XXXXXX"; check Ok().
    explicit TempFolder(std::string_view prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Ok() const { return !m_path.empty(); }
    const Path& Get() const { return m_path; }
    // Why it could not be made, when it was not.
    const std::string& Error() const { return m_error; }

private:
    Path m_path;
    std::string m_error;
};

}  // namespace bt
