/*
 * Turns a triangle soup into a single-tile Detour mesh wrapped in a NavMesh. Input and settings
 * are checked first, then Recast voxelises the triangles, filters and erodes the walkable space,
 * splits it into regions, traces contours and makes polygons with height detail. Each stage
 * consumes the result of the one before, so the order is fixed, and the first failure ends the
 * build with a null mesh and a reason. The finished mesh is then queried for the seed points, and
 * islands that hold none of them are switched off.
 */
#include "host/navigation/NavMeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

namespace bt::navigation {

namespace {

// Must share a bit with the include mask set in the NavMesh constructor, or queries would reject
// the whole mesh.
constexpr unsigned short WALK_FLAG = 0x01;

// Owns the intermediate Recast objects of one build.
struct BuildScratch {
    // Each pointer starts null and the Recast free functions accept null, so an early return at
    // any stage releases just what was made so far.
    rcHeightfield* Solid = nullptr;
    rcCompactHeightfield* Compact = nullptr;
    rcContourSet* Contours = nullptr;
    rcPolyMesh* Poly = nullptr;
    rcPolyMeshDetail* Detail = nullptr;
    ~BuildScratch() {
        rcFreeHeightField(Solid);
        rcFreeCompactHeightfield(Compact);
        rcFreeContourSet(Contours);
        rcFreePolyMesh(Poly);
        rcFreePolyMeshDetail(Detail);
    }
};

NavMeshBuildResult Fail(std::string reason) {
    return NavMeshBuildResult{nullptr, std::move(reason)};
}

// Closed colliders leave walkable islands on roofs and inside their walls.
// Walkers live on the islands holding a seed polygon (the largest island when
// there is none): every other island loses its walk flag, so queries never
// snap to it.
void DisableDetachedIslands(dtNavMesh& mesh, const std::vector<dtPolyRef>& seeds) {
    // Detour's public getTile is the const overload, hence the const view. Looking at tile 0 alone
    // is enough because Build makes a single-tile mesh.
    const dtNavMesh& view = mesh;
    const dtMeshTile* tile = view.getTile(0);
    if (tile == nullptr || tile->header == nullptr) {
        return;
    }
    const int count = tile->header->polyCount;
    const dtPolyRef base = view.getPolyRefBase(tile);
    // Maps each polygon to its island number; -1 means not visited, and it stays -1 for polygons
    // that are not ground.
    std::vector<int> island(static_cast<std::size_t>(count), -1);
    std::vector<float> islandArea;
    std::vector<int> stack;
    // Each unvisited ground polygon starts a new island, and the flood fill below claims
    // everything linked to it before the loop goes on.
    for (int start = 0; start < count; ++start) {
        if (island[static_cast<std::size_t>(start)] >= 0 ||
            tile->polys[start].getType() != DT_POLYTYPE_GROUND) {
            continue;
        }
        const int id = static_cast<int>(islandArea.size());
        islandArea.push_back(0.0f);
        stack.assign(1, start);
        // Polygons are marked when pushed, not when popped, so none enters the stack twice and its
        // area is added once.
        island[static_cast<std::size_t>(start)] = id;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const dtPoly& poly = tile->polys[p];
            const float* v0 = &tile->verts[poly.verts[0] * 3];
            // Splits the convex polygon into a fan of triangles round its first vertex and adds
            // their areas as seen from above; height is ignored. For x,z corners (0,0), (4,0),
            // (4,2) the cross product is 4 * 2 - 4 * 0 = 8, giving an area of 4.
            for (int k = 2; k < poly.vertCount; ++k) {
                const float* v1 = &tile->verts[poly.verts[k - 1] * 3];
                const float* v2 = &tile->verts[poly.verts[k] * 3];
                islandArea[static_cast<std::size_t>(id)] +=
                    std::abs((v1[0] - v0[0]) * (v2[2] - v0[2]) - (v2[0] - v0[0]) * (v1[2] - v0[2])) * 0.5f;
            }
            // Links lead to the polygons that share an edge with this one. The reference packs
            // salt, tile and polygon index together, and only the index is needed within one tile.
            for (unsigned int l = poly.firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
                unsigned int salt = 0;
                unsigned int it = 0;
                unsigned int ip = 0;
                view.decodePolyId(tile->links[l].ref, salt, it, ip);
                const auto next = static_cast<std::size_t>(ip);
                if (next < island.size() && island[next] < 0) {
                    island[next] = id;
                    stack.push_back(static_cast<int>(ip));
                }
            }
        }
    }
    // With one island or none there is nothing to tell apart, so the flags stay as they are.
    if (islandArea.size() < 2) {
        return;
    }
    std::vector<bool> keep(islandArea.size(), false);
    // Several seeds may keep several islands, and seeds on the same island simply mark it again.
    for (const dtPolyRef ref : seeds) {
        unsigned int salt = 0;
        unsigned int it = 0;
        unsigned int ip = 0;
        view.decodePolyId(ref, salt, it, ip);
        if (ip < island.size() && island[ip] >= 0) {
            keep[static_cast<std::size_t>(island[ip])] = true;
        }
    }
    // No seed landed on a ground island, so the one with the largest area is kept; on a tie the
    // first one found wins.
    if (std::find(keep.begin(), keep.end(), true) == keep.end()) {
        keep[static_cast<std::size_t>(std::max_element(islandArea.begin(), islandArea.end()) -
                                      islandArea.begin())] = true;
    }
    for (int i = 0; i < count; ++i) {
        if (island[static_cast<std::size_t>(i)] >= 0 &&
            !keep[static_cast<std::size_t>(island[static_cast<std::size_t>(i)])]) {
            // The base reference has its polygon bits at zero, so OR-ing in the index gives the
            // full reference. The polygon stays in the mesh, but with flags 0 it fails the
            // filter's include test.
            mesh.setPolyFlags(base | static_cast<dtPolyRef>(i), 0);
        }
    }
}

}  // namespace

NavMeshBuildResult NavMeshBuilder::Build(std::span<const glm::vec3> vertices,
                                         std::span<const std::uint32_t> indices,
                                         const NavAgentSettings& agent, const NavBuildSettings& build,
                                         std::span<const glm::vec3> seeds) {
    // Indices come in threes, one triple per triangle, so a leftover index is treated as bad
    // input.
    if (vertices.empty() || indices.size() < 3 || indices.size() % 3 != 0) {
        return Fail("navmesh input has no triangles");
    }
    // Recast counts in int. Dividing the vertex limit by 3 keeps the index of the last coordinate,
    // three per vertex, within range too.
    if (vertices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 3) ||
        indices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return Fail("navmesh input is too large");
    }
    // The negated comparisons also turn away NaN cell sizes and heights. A radius of zero is
    // allowed and means no erosion.
    if (!(build.CellSize > 0.0f) || !(build.CellHeight > 0.0f) || !(agent.Height > 0.0f) ||
        agent.Radius < 0.0f) {
        return Fail("navmesh settings have a non-positive cell or agent size");
    }
    std::vector<int> tris(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // Checked before the narrowing to int, and before Recast, which reads vertices through
        // these indices without a bounds check.
        if (indices[i] >= vertices.size()) {
            return Fail("navmesh input index " + std::to_string(indices[i]) + " is out of range");
        }
        tris[i] = static_cast<int>(indices[i]);
    }
    // Views the vectors as one packed float array, x y z for each vertex, which is the layout
    // Recast reads.
    const float* verts = &vertices[0].x;
    const int nverts = static_cast<int>(vertices.size());
    const int ntris = static_cast<int>(indices.size() / 3);

    rcConfig cfg{};
    cfg.cs = build.CellSize;
    cfg.ch = build.CellHeight;
    cfg.walkableSlopeAngle = agent.MaxSlopeDegrees;
    // Sizes become whole cells, rounded against the agent: height and radius up, climb down. With
    // a cell height of 0.5, a height of 1.8 takes 4 cells and a climb of 0.9 only 1, so the voxel
    // stages never grant more room or step than was asked for.
    cfg.walkableHeight = static_cast<int>(std::ceil(agent.Height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(agent.MaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(agent.Radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(build.MaxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = build.MaxSimplificationError;
    // Region settings are side lengths in cells and are squared into areas: a size of 8 gives 64
    // cells.
    cfg.minRegionArea = static_cast<int>(build.MinRegionSize * build.MinRegionSize);
    cfg.mergeRegionArea = static_cast<int>(build.MergeRegionSize * build.MergeRegionSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // The sample distance is given in cells and scaled to world units. Below 0.9 it becomes 0,
    // which turns off Recast's interior height sampling.
    cfg.detailSampleDist = build.DetailSampleDistance < 0.9f ? 0.0f : cfg.cs * build.DetailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * build.DetailSampleMaxError;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The product is taken in 64 bits because two large int sizes could overflow. The limit is
    // 16,777,216 cells, the same as a 4096 x 4096 grid, and is tested before the heightfield is
    // allocated.
    if (cfg.width <= 0 || cfg.height <= 0 ||
        static_cast<long long>(cfg.width) * cfg.height > 16LL * 1024 * 1024) {
        return Fail("navmesh grid of " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                    " cells is empty or too large");
    }

    rcContext ctx(false);
    BuildScratch s;
    s.Solid = rcAllocHeightfield();
    if (s.Solid == nullptr ||
        !rcCreateHeightfield(&ctx, *s.Solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        return Fail("navmesh heightfield could not be created");
    }
    // Zero is Recast's unwalkable area. The next call raises only triangles whose normal points up
    // steeply enough, so vertex order matters: a floor wound the other way stays unwalkable.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), ntris, *s.Solid,
                              cfg.walkableClimb)) {
        return Fail("navmesh rasterization failed");
    }
    // The first filter grants walkability to low obstacles such as kerbs; the next two take it
    // away at ledges and under low ceilings. Run last, the first could give back spans that the
    // others had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *s.Solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.Solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *s.Solid);

    s.Compact = rcAllocCompactHeightfield();
    if (s.Compact == nullptr ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.Solid, *s.Compact)) {
        return Fail("navmesh compact heightfield could not be built");
    }
    // The compact form replaces the solid one from here on, so its memory is released early. The
    // pointer must be cleared, or the BuildScratch destructor would free it again.
    rcFreeHeightField(s.Solid);
    s.Solid = nullptr;
    // Pulls the walkable area back from walls and drops by the agent's radius, so that an agent
    // can be handled as a point whose centre may follow the mesh edge.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *s.Compact)) {
        return Fail("navmesh erosion failed");
    }
    // Stays false if Partition holds none of the listed values, so an unknown value ends as a
    // failed build.
    bool regions = false;
    switch (build.Partition) {
        case NavPartition::WATERSHED:
            // Watershed grows its regions from the distance field, so that has to exist first; the
            // other two methods do without it. The border size is 0 throughout because there are
            // no neighbouring tiles to overlap.
            regions = rcBuildDistanceField(&ctx, *s.Compact) &&
                      rcBuildRegions(&ctx, *s.Compact, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::MONOTONE:
            regions = rcBuildRegionsMonotone(&ctx, *s.Compact, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::LAYERS:
            regions = rcBuildLayerRegions(&ctx, *s.Compact, 0, cfg.minRegionArea);
            break;
    }
    if (!regions) {
        return Fail("navmesh regions could not be built");
    }
    s.Contours = rcAllocContourSet();
    if (s.Contours == nullptr ||
        !rcBuildContours(&ctx, *s.Compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *s.Contours)) {
        return Fail("navmesh contours could not be built");
    }
    s.Poly = rcAllocPolyMesh();
    if (s.Poly == nullptr || !rcBuildPolyMesh(&ctx, *s.Contours, cfg.maxVertsPerPoly, *s.Poly)) {
        return Fail("navmesh polygons could not be built");
    }
    // Recast can succeed with an empty mesh, for example when all the ground is too steep or
    // eroded away. Stopping here gives that case its own message.
    if (s.Poly->npolys == 0) {
        return Fail("navmesh input has no walkable surface");
    }
    // Polygon corners alone would cut straight across bumps; the detail mesh adds surface heights
    // taken from the compact heightfield.
    s.Detail = rcAllocPolyMeshDetail();
    if (s.Detail == nullptr || !rcBuildPolyMeshDetail(&ctx, *s.Poly, *s.Compact, cfg.detailSampleDist,
                                                      cfg.detailSampleMaxError, *s.Detail)) {
        return Fail("navmesh detail mesh could not be built");
    }
    for (int i = 0; i < s.Poly->npolys; ++i) {
        // Recast leaves the polygon flags to the caller, and the query filter goes by flags, so
        // the area has to be translated into one.
        s.Poly->flags[i] = s.Poly->areas[i] == RC_WALKABLE_AREA ? WALK_FLAG : 0;
    }

    // These pointers only borrow the arrays held by the scratch object. Detour copies them into
    // its own block below, so the scratch data may go when Build returns.
    dtNavMeshCreateParams params{};
    params.verts = s.Poly->verts;
    params.vertCount = s.Poly->nverts;
    params.polys = s.Poly->polys;
    params.polyAreas = s.Poly->areas;
    params.polyFlags = s.Poly->flags;
    params.polyCount = s.Poly->npolys;
    params.nvp = s.Poly->nvp;
    params.detailMeshes = s.Detail->meshes;
    params.detailVerts = s.Detail->verts;
    params.detailVertsCount = s.Detail->nverts;
    params.detailTris = s.Detail->tris;
    params.detailTriCount = s.Detail->ntris;
    // The agent sizes go in as world units here, not as the rounded cell counts used for Recast.
    params.walkableHeight = agent.Height;
    params.walkableRadius = agent.Radius;
    params.walkableClimb = agent.MaxClimb;
    rcVcopy(params.bmin, s.Poly->bmin);
    rcVcopy(params.bmax, s.Poly->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The bounding volume tree lets nearest-polygon lookups skip most of the tile instead of
    // testing each polygon.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    // Detour stores vertex indices in 16 bits, so a large or very detailed area can fail here
    // although all the Recast stages passed.
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        return Fail("navmesh data could not be created (too many vertices for one tile?)");
    }
    dtNavMesh* mesh = dtAllocNavMesh();
    if (mesh == nullptr) {
        dtFree(data);
        return Fail("navmesh could not be allocated");
    }
    // DT_TILE_FREE_DATA passes the block to the mesh once init succeeds; until then it belongs to
    // this function, which is why the failure paths free it by hand.
    if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(mesh);
        return Fail("navmesh could not be initialised");
    }
    NavBounds bounds{glm::vec3(s.Poly->bmin[0], s.Poly->bmin[1], s.Poly->bmin[2]),
                     glm::vec3(s.Poly->bmax[0], s.Poly->bmax[1], s.Poly->bmax[2])};
    // The constructor is private and open to this class as a friend, which std::make_unique could
    // not use. From here on the NavMesh owns the Detour mesh, so later returns must not free it.
    auto result = std::unique_ptr<NavMesh>(new NavMesh(mesh, bounds));
    if (result->m_query == nullptr) {
        return Fail("navmesh query could not be initialised");
    }
    std::vector<dtPolyRef> seedPolys;
    for (const glm::vec3& seed : seeds) {
        // Seeds are snapped while all islands still carry their flags, so a seed placed close to a
        // roof can select the roof's island. Seeds with no mesh in the box are skipped without an
        // error.
        const float extents[3] = {2.0f, 4.0f, 2.0f};
        dtPolyRef ref = 0;
        float nearest[3];
        result->m_query->findNearestPoly(&seed.x, extents, result->m_filter.get(), &ref, nearest);
        if (ref != 0) {
            seedPolys.push_back(ref);
        }
    }
    // Runs last because it needs the seed polygons. It edits flags in the mesh that the result
    // already owns, and queries read them at call time, so the query object needs no new setup.
    DisableDetachedIslands(*mesh, seedPolys);
    return NavMeshBuildResult{std::move(result), {}};
}

}  // namespace bt::navigation
