/*
 * Keeps typed key-value pairs in memory and mirrors them to a JSON file. Open replaces the
 * contents from disk, the setters and deletions mark the store through Changed, and Save writes
 * the whole map when it is marked. Two flags steer Save: m_dirty says that something is unsaved,
 * m_retry that a write may be attempted now.
 */
#include "host/Preferences.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "host/JsonFile.h"
#include "host/Log.h"

namespace bt {

namespace {
constexpr size_t MAX_PREFERENCES_BYTES = 1 << 20;

// "<file>.unreadable-<UTC time>", numbered when that name is taken.
Path SetAsideName(FileSystem& fs, const Path& file) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    Path target = Path(file.string() + ".unreadable-" + stamp);
    // The first candidate has no number, so the second is "-2". Counting goes on until a name is
    // free, which keeps earlier damaged copies from being replaced.
    for (int n = 2; fs.Exists(target); ++n)
        target = Path(file.string() + ".unreadable-" + stamp + "-" + std::to_string(n));
    return target;
}
}  // namespace

void Preferences::SetAside(const std::string& why) {
    const Path target = SetAsideName(*m_fs, m_file);
    std::string err;
    if (m_fs->Rename(m_file, target, err)) {
        Log::Error("preferences " + m_file.string() + " cannot be read (" + why + "); kept as " +
                   target.string());
    } else {
        Log::Error("preferences " + m_file.string() + " cannot be read (" + why +
                   ") and cannot be set aside: " + err);
    }
}

void Preferences::Open(const Path& file, FileSystem* fs) {
    m_file = file;
    m_fs = fs;
    m_values.clear();
    m_dirty = false;
    m_failedSave.clear();
    // A missing file is the normal first start: the store stays empty and nothing is logged.
    if (!fs->Exists(file)) return;
    std::vector<uint8_t> bytes;
    std::string err;
    if (!fs->ReadAll(file, MAX_PREFERENCES_BYTES, bytes, err)) {
        Log::Error("preferences not read: " + err);
        return;
    }
    // A damaged file is moved out of the way, as the save file is: the next
    // write would otherwise replace it and lose what could still be rescued.
    nlohmann::json j;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ParseJsonText(text, false, j, err)) {
        SetAside(err);
        return;
    }
    // Valid JSON such as an array or a bare number has no keys to load, so it is treated like
    // damaged text.
    if (!j.is_object()) {
        SetAside("not a JSON object");
        return;
    }
    for (const auto& [key, v] : j.items()) {
        // The JSON number's form decides the stored type: 2 becomes an int32_t and 2.0 a float.
        // Integers beyond 32 bits, such as 3000000000, are dropped, as are booleans, nulls and
        // nested values.
        if (v.is_number_integer()) {
            const auto x = v.get<int64_t>();
            if (x >= INT32_MIN && x <= INT32_MAX) m_values[key] = static_cast<int32_t>(x);
        } else if (v.is_number_float()) {
            m_values[key] = v.get<float>();
        } else if (v.is_string()) {
            m_values[key] = v.get<std::string>();
        }
    }
}

bool Preferences::HasKey(std::string_view key) const { return m_values.find(key) != m_values.end(); }

int32_t Preferences::GetInt(std::string_view key, int32_t fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    // Types are not converted: a key that holds a float or string yields the fallback here, just
    // like a missing key. The other getters follow the same rule.
    if (const auto* v = std::get_if<int32_t>(&it->second)) return *v;
    return fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    if (const auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

std::string Preferences::GetString(std::string_view key, std::string fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}

void Preferences::SetInt(std::string_view key, int32_t v) {
    m_values.insert_or_assign(std::string(key), Value(v));
    Changed();
}
void Preferences::SetFloat(std::string_view key, float v) {
    m_values.insert_or_assign(std::string(key), Value(v));
    Changed();
}
void Preferences::SetString(std::string_view key, std::string v) {
    m_values.insert_or_assign(std::string(key), Value(std::move(v)));
    Changed();
}
void Preferences::DeleteKey(std::string_view key) {
    auto it = m_values.find(key);
    // Deleting an absent key does not mark the store, so it causes no write.
    if (it == m_values.end()) return;
    m_values.erase(it);
    Changed();
}
void Preferences::DeleteAll() {
    m_values.clear();
    Changed();
}

// Every change also re-arms m_retry, which is what lets Save try again after a failure.
void Preferences::Changed() {
    m_dirty = true;
    m_retry = true;
}

std::string Preferences::Save() {
    // Before Open there is no file system or path, so Save reports success without writing, and
    // changes stay marked as dirty.
    if (!m_dirty || m_fs == nullptr || m_file.empty()) return {};
    // After a failed write the next try waits for the next change: an
    // unwritable folder is not asked again every frame.
    if (!m_retry) return m_failedSave;
    // Cleared before the attempt. If the write fails, m_dirty stays true and later calls return
    // the stored reason until Changed sets the flag again.
    m_retry = false;
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [key, v] : m_values) {
        // visit writes the value with its own type, so a float of 2 is dumped as 2.0 and loads as
        // a float again.
        std::visit([&j, &k = key](const auto& x) { j[k] = x; }, v);
    }
    const std::string text = j.dump(2) + "\n";
    std::string err = WriteFileAtomic(*m_fs, m_file,
                                      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (err.empty()) {
        m_dirty = false;
        m_failedSave.clear();
    } else if (err != m_failedSave) {
        // Said once; the same fault again (the next change) stays quiet.
        Log::Error("preferences not saved: " + err);
        m_failedSave = err;
    }
    return err;
}

}  // namespace bt
