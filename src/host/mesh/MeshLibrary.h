#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/mesh/Mesh.h"
#include "host/mesh/TriangleSoup.h"

namespace bt::mesh {

// Meshes generated from named recipes (data/meshes/recipes.json).
//
// File format: { "palette": { "asphalt": "#3a3d42", ... },
//                "recipes": [ { "name": "crossing_zebra", "kind": "crossing", ... }, ... ] }
// Colours are "#rrggbb" or "$name" of a palette entry; a recipe may carry a
// "palette" of its own that overrides the file's, and "variantOf" repeats
// another recipe's fields with its own on top (e.g. zombie skin colours).
//
// Kinds: "crossing", "block", "park", "building", "barrier", "fence",
// "ground", "parts". Every kind has a collision soup beside its render mesh:
// the solid shapes only (slabs, walls, trunks, building boxes), no markings.
//
// Conventions: Y up, metres. Ground pieces have their top face at y = 0.
// Wall pieces start at the origin and run `length` along local -X, so
// scaling X trims them towards the origin.
class MeshLibrary {
public:
    static constexpr std::size_t MAX_FILE_BYTES = 1024 * 1024;
    static constexpr std::size_t MAX_RECIPES = 512;
    static constexpr std::size_t MAX_PARTS = 512;

    struct Entry {
        Mesh Render;
        TriangleSoup Collision;
    };

    // Parses and generates every recipe; nullopt with a one-line *error
    // naming the recipe and field on the first problem.
    static std::optional<MeshLibrary> FromJson(std::string_view text, std::string* error);
    static std::optional<MeshLibrary> LoadFile(const std::filesystem::path& path, std::string* error);

    [[nodiscard]] const Mesh* Find(std::string_view name) const;
    [[nodiscard]] const TriangleSoup* FindCollision(std::string_view name) const;
    // Recipe names in file order.
    [[nodiscard]] const std::vector<std::string>& Names() const { return m_names; }

private:
    std::map<std::string, Entry, std::less<>> m_entries;
    std::vector<std::string> m_names;
};

}  // namespace bt::mesh
