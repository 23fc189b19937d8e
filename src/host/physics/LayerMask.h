#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace bt::physics {

class PhysicsLayers;

// A set of physics layers, one bit per layer index, used to filter queries.
struct LayerMask {
    std::uint32_t Bits = 0;

    static constexpr LayerMask All() { return LayerMask{0xFFFFFFFFu}; }
    static constexpr LayerMask None() { return LayerMask{0u}; }
    static constexpr LayerMask FromLayer(int layer) {
        return (layer >= 0 && layer < 32) ? LayerMask{1u << static_cast<unsigned>(layer)} : LayerMask{0u};
    }

    // Mask of the named layers of the active layer table; unknown names add nothing.
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
    static LayerMask GetMask(const PhysicsLayers& layers, std::initializer_list<std::string_view> names);
    // Layer index of a name in the active layer table, or -1.
    static int NameToLayer(std::string_view name);

    [[nodiscard]] constexpr bool Contains(int layer) const { return (Bits & FromLayer(layer).Bits) != 0; }
    constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace bt::physics
