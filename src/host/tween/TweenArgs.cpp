/*
 * Keeps tween arguments as a list in first-set order, lower-casing keys on both write and lookup,
 * so "easeType" finds "easetype".
 */
#include "host/tween/TweenArgs.h"

#include <cctype>

namespace bt {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

TweenArgs& TweenArgs::SetValue(std::string_view key, TweenValue value) {
    std::string k = Lower(key);
    for (auto& [name, v] : m_entries) {
        if (name == k) {
            // A repeated key replaces its value in place, so each key occurs once.
            v = std::move(value);
            return *this;
        }
    }
    m_entries.emplace_back(std::move(k), std::move(value));
    return *this;
}

const TweenValue* TweenArgs::Find(std::string_view key) const {
    const std::string k = Lower(key);
    for (const auto& [name, v] : m_entries) {
        if (name == k) return &v;
    }
    return nullptr;
}

}  // namespace bt
