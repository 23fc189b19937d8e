#pragma once
// Named layers of scene objects (32 at most). The physics collision matrix
// and the layer masks of queries use these indices.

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
