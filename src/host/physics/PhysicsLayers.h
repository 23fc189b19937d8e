#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bt::physics {

// Named physics layers (up to 32) and the matrix saying which layers collide.
// Bodies carry a layer index; the world consults the matrix for contacts and
// trigger overlaps. Queries use a LayerMask instead and ignore the matrix.
class PhysicsLayers {
public:
    static constexpr int MAX_LAYERS = 32;
    static constexpr int INVALID_LAYER = -1;
    static constexpr std::size_t MAX_NAME_LENGTH = 64;
    static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;

    // The built-in table: "Default", "Player", "Enemy", "Shootable",
    // "Obstruction", "Pickup", "Ground", "Projectile", "Effect", "UI",
    // "Trigger", "Scenery" (indices 0..11), every pair colliding.
    PhysicsLayers();

    // Parses a layer table. Format:
    //   { "layers": ["Default", "Player", ...],
    //     "ignore": [["Pickup", "Enemy"], ...] }
    // "layers" gives the names in index order (at most 32, unique, non-empty);
    // "ignore" lists the pairs that do not collide. Returns nullopt and sets
    // *error to a one-line reason when the text is not a valid table.
    static std::optional<PhysicsLayers> FromJson(std::string_view text, std::string* error);
    static std::optional<PhysicsLayers> LoadFile(const std::filesystem::path& path, std::string* error);

    // The table used by LayerMask::GetMask / NameToLayer. Starts as the
    // built-in table; the game replaces it once at start-up.
    static const PhysicsLayers& Active();
    static void SetActive(const PhysicsLayers& layers);

    // Index of a named layer, or INVALID_LAYER when there is none.
    [[nodiscard]] int NameToLayer(std::string_view name) const;
    // Name of a layer index; empty for an unnamed or out-of-range index.
    [[nodiscard]] std::string_view LayerToName(int layer) const;
    [[nodiscard]] int Count() const { return m_count; }

    [[nodiscard]] bool Collides(int a, int b) const;
    void SetCollision(int a, int b, bool collide);
    // Bit set of the layers that collide with `layer` (0 for a bad index).
    [[nodiscard]] std::uint32_t CollisionBits(int layer) const;

private:
    std::array<std::string, MAX_LAYERS> m_names{};
    std::array<std::uint32_t, MAX_LAYERS> m_matrix{};
    int m_count = 0;
};

}  // namespace bt::physics
