#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bt::navigation {

// Size and reach of one kind of walker; the navmesh is eroded by its radius.
struct NavAgentSettings {
    std::string Name = "Humanoid";
    float Radius = 0.5f;    // m
    float Height = 2.0f;    // m
    float MaxClimb = 0.4f;  // m, highest step walked up
    float MaxSlopeDegrees = 45.0f;
};

// How walkable voxels are cut into regions: WATERSHED gives the best
// polygons and costs most, MONOTONE is fastest with long thin polygons,
// LAYERS lies between.
enum class NavPartition : std::uint8_t { WATERSHED, MONOTONE, LAYERS };

// Voxel and polygon settings of a navmesh build.
struct NavBuildSettings {
    NavPartition Partition = NavPartition::WATERSHED;
    float CellSize = 0.25f;               // m, horizontal voxel size
    float CellHeight = 0.2f;              // m, vertical voxel size
    float MaxEdgeLength = 12.0f;          // m, longest polygon edge along a border
    float MaxSimplificationError = 1.3f;  // cells, border deviation allowed
    float MinRegionSize = 8.0f;           // cells (side of a square), smaller islands are dropped
    float MergeRegionSize = 20.0f;        // cells (side of a square), smaller regions merge
    float DetailSampleDistance = 6.0f;    // cells; 0 disables the height detail
    float DetailSampleMaxError = 1.0f;    // cell heights
};

struct NavSettings {
    NavBuildSettings Build;
    std::vector<NavAgentSettings> Agents;

    [[nodiscard]] const NavAgentSettings* FindAgent(std::string_view name) const;

    static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_AGENTS = 16;

    // Parses the navigation settings file (JSON with // comments allowed):
    //   { "build": { "cellSize": 0.25, ... }, "agents": [ { "name": ..., "radius": ... } ] }
    // Unknown fields, wrong types and out-of-range values are errors; *error
    // gets a one-line reason.
    static std::optional<NavSettings> FromJson(std::string_view text, std::string* error);
    static std::optional<NavSettings> LoadFile(const std::filesystem::path& path, std::string* error);
};

}  // namespace bt::navigation
