#include "host/Preferences.h"

#include <nlohmann/json.hpp>

#include "host/Log.h"

namespace bt {

namespace {
constexpr size_t MAX_PREFERENCES_BYTES = 1 << 20;
}

void Preferences::Open(const Path& file, FileSystem* fs) {
    m_file = file;
    m_fs = fs;
    m_values.clear();
    m_dirty = false;
    if (!fs->Exists(file)) return;
    std::vector<uint8_t> bytes;
    std::string err;
    if (!fs->ReadAll(file, MAX_PREFERENCES_BYTES, bytes, err)) {
        Log::Error("preferences not read: " + err);
        return;
    }
    nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("preferences not read: " + file.string() + " is not a JSON object");
        return;
    }
    for (const auto& [key, v] : j.items()) {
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
    m_dirty = true;
}
void Preferences::SetFloat(std::string_view key, float v) {
    m_values.insert_or_assign(std::string(key), Value(v));
    m_dirty = true;
}
void Preferences::SetString(std::string_view key, std::string v) {
    m_values.insert_or_assign(std::string(key), Value(std::move(v)));
    m_dirty = true;
}
void Preferences::DeleteKey(std::string_view key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return;
    m_values.erase(it);
    m_dirty = true;
}
void Preferences::DeleteAll() {
    m_values.clear();
    m_dirty = true;
}

std::string Preferences::Save() {
    if (!m_dirty || m_fs == nullptr || m_file.empty()) return {};
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [key, v] : m_values) {
        std::visit([&j, &k = key](const auto& x) { j[k] = x; }, v);
    }
    const std::string text = j.dump(2) + "\n";
    std::string err = WriteFileAtomic(*m_fs, m_file,
                                      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (err.empty()) {
        m_dirty = false;
    } else {
        Log::Error("preferences not saved: " + err);
    }
    return err;
}

}  // namespace bt
