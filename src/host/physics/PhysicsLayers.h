#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bt::physics {

// The matrix saying which layers collide. The layers and their names are the
// engine's one table (host/Layers.h), which scene data reads too, so a scene
// object's layer index is always its body's layer. Bodies carry a layer
// index; the world consults the matrix for contacts and trigger overlaps.
// Queries use a LayerMask instead and ignore the matrix.
class PhysicsLayers {
public:
    static constexpr int MAX_LAYERS = 32;
    static constexpr int INVALID_LAYER = -1;
    static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;

    // Every pair of layers colliding.
    PhysicsLayers();

    // Parses a collision table. Format:
    //   { "ignore": [["Pickup", "Enemy"], ...] }
    // "ignore" lists the pairs of layer names (of host/Layers.h) that do not
    // collide. The file carries no names of its own: a "layers" list is an
    // unknown field. Returns nullopt and sets *error to a one-line reason
    // when the text is not a valid table.
    static std::optional<PhysicsLayers> FromJson(std::string_view text, std::string* error);
    static std::optional<PhysicsLayers> LoadFile(const std::filesystem::path& path, std::string* error);

    // The table the physics system builds its world with. Starts with every
    // pair colliding; the game replaces it once at start-up.
    static const PhysicsLayers& Active();
    static void SetActive(const PhysicsLayers& layers);

    // Index of a named layer, or INVALID_LAYER when there is none.
    [[nodiscard]] int NameToLayer(std::string_view name) const;
    // Name of a layer index; empty for an unnamed or out-of-range index.
    [[nodiscard]] std::string_view LayerToName(int layer) const;
    // Number of named layers.
    [[nodiscard]] int Count() const;

    [[nodiscard]] bool Collides(int a, int b) const;
    void SetCollision(int a, int b, bool collide);
    // Bit set of the layers that collide with `layer` (0 for a bad index).
    [[nodiscard]] std::uint32_t CollisionBits(int layer) const;

private:
    std::array<std::uint32_t, MAX_LAYERS> m_matrix{};
};

}  // namespace bt::physics
