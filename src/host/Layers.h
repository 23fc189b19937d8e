#pragma once
// The one table of layer names (32 at most): scene data names an object's
// layer from it, and the physics collision matrix (data/physics/layers.json,
// which names pairs from this table and has no list of its own) and the
// layer masks of queries use its indices.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace bt {

class Layers {
public:
    static constexpr int COUNT = 32;
    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int layer);
    // Bit mask of the named layers; unknown names add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    static const std::array<std::string, COUNT>& Names();
};

}  // namespace bt
