#pragma once
// The key-value preference store: a small JSON file in the config folder.
// Changes are written atomically at the end of the frame in which they
// were made (and on Save). A write that fails is logged once and tried
// again with the next change, not on every frame.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "host/FileSystem.h"

namespace bt {

class Preferences {
public:
    Preferences() = default;
    // Reads the file; a missing or unreadable file gives an empty store. A
    // damaged one is logged and set aside as
    // "<file>.unreadable-<UTC time>" so that the next write does not lose it.
    void Open(const Path& file, FileSystem* fs = &FileSystem::Disk());

    bool HasKey(std::string_view key) const;
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string fallback = {}) const;
    void SetInt(std::string_view key, int32_t v);
    void SetFloat(std::string_view key, float v);
    void SetString(std::string_view key, std::string v);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file now when something changed; "" or the reason.
    std::string Save();
    bool Dirty() const { return m_dirty; }
    const Path& File() const { return m_file; }

private:
    void Changed();
    void SetAside(const std::string& why);

    using Value = std::variant<int32_t, float, std::string>;
    std::map<std::string, Value, std::less<>> m_values;
    Path m_file;
    FileSystem* m_fs = nullptr;
    bool m_dirty = false;
    bool m_retry = true;       // false after a failed write, until the next change
    std::string m_failedSave;  // the last write's fault, logged once
};

}  // namespace bt
