#pragma once
// Reading numbers from animation data: finite and within a sane range.

#include <cmath>

#include <nlohmann/json.hpp>

namespace bt::animjson {

inline bool ReadFloat(const nlohmann::json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e6) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace bt::animjson
