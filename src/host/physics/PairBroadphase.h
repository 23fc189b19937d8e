#pragma once

// Internal to the physics library: this header includes Bullet.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace bt::physics {

// Slab test of a ray (origin, inverse direction) against a box within
// [0, maxT]; on a hit, enter is where the ray goes in (0 if it starts inside).
inline bool RayHitsBox(const btVector3& origin, const btVector3& invDir, const btVector3& lo, const btVector3& hi,
                       btScalar maxT, btScalar& enter) {
    btScalar tMin = 0;
    btScalar tMax = maxT;
    for (int i = 0; i < 3; ++i) {
        btScalar t0 = (lo[i] - origin[i]) * invDir[i];
        btScalar t1 = (hi[i] - origin[i]) * invDir[i];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax) {
            return false;
        }
    }
    enter = tMin;
    return true;
}

// The broadphase of a PhysicsWorld. The world only tracks pairs that have a
// dynamic body or a trigger on at least one side, so the bodies live in
// three sets:
//  - ACTIVE: dynamic bodies and triggers (pickups, debris: a few dozen), a tree;
//  - MOVING: kinematic solids (every walking agent), a grid (see below);
//  - FIXED: static solids (the scenery), which never change after loading, a tree.
// Pairs are looked for between ACTIVE and every set, never among the solids,
// so a crowd of kinematic agents packed round the player never walks its
// neighbours.
//
// The kinematic leaves live in a uniform grid of GRID_CELL squares over the
// ground plane (x, z) instead of a tree: in a horde packed round the player
// hundreds of leaves are left on every step, and putting a leaf back into a
// tree of thousands (a walk down and a refit up, a cache miss a level) was
// half the cost of the physics step. Here a leaf that moves only writes its
// new bounds into a dense list; the grid is sorted again from that list (one
// pass, no search) before the first query that needs it, and only when a
// leaf's first cell changed. Each leaf is listed in the cell of its lowest
// corner, and queries look as many cells further down as the widest leaf
// spans; rays walk the cells along their line, nearest first. The tree can
// still be chosen (MovingIndex::TREE) to check the grid against.
//
// Pairs of an ACTIVE leaf with kinematic leaves are added in the order of
// the kinematic proxies' ids, so the pair cache (and with it the order in
// which the solver meets contacts) does not depend on how the set is kept.
//
// Pairs are found as soon as a leaf is placed or moves out of its bounds, and
// pairs whose leaves no longer overlap leave the cache on the next
// calculateOverlappingPairs, so after it the cache holds exactly the
// overlapping leaves with an ACTIVE side that the pair filter lets through.
//
// A body's tree is chosen when its proxy is made, from its collision flags
// and mass: a body whose kind or trigger flag changes must be removed from
// the world and added again.
class PairBroadphase final : public btBroadphaseInterface {
public:
    enum Tree : std::uint8_t { ACTIVE = 0, MOVING = 1, FIXED = 2, TREE_COUNT = 3 };
    enum class MovingIndex : std::uint8_t { GRID, TREE };
    // How far up the tree a moving leaf that left its bounds is put back from
    // (MovingIndex::TREE).
    static constexpr int MOVING_REINSERT_LEVELS = 4;
    // Side of a grid cell in metres: a packed agent's leaf (its capsule and
    // margin) spans one or two cells a side, and a cell holds a dozen leaves.
    static constexpr btScalar GRID_CELL = 2.0f;
    // A leaf spanning more cells than this along x or z (a large kinematic
    // box) is kept in a short list that every query tests instead.
    static constexpr int GRID_MAX_SPAN = 4;

    struct Proxy : btBroadphaseProxy {
        btDbvtNode* Leaf = nullptr;
        // A copy of the leaf's bounds beside the exact ones: a body that moves
        // inside its leaf is checked without a visit to the tree node.
        btDbvtVolume LeafBox;
        Tree Home = FIXED;
        int GridIndex = -1;  // place in the grid's list of leaves (MOVING, GRID)
    };

    // Told of kinematic leaves along a ray, nearest cells first; the walk
    // stops once the cells left begin beyond Limit().
    struct RayVisitor {
        virtual btScalar Limit() const = 0;
        virtual void Visit(const btBroadphaseProxy* proxy) = 0;

    protected:
        ~RayVisitor() = default;
    };

    explicit PairBroadphase(MovingIndex movingIndex = MovingIndex::GRID);
    ~PairBroadphase() override;
    PairBroadphase(const PairBroadphase&) = delete;
    PairBroadphase& operator=(const PairBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    // Records the bounds; the leaf is refitted (tightly) only when they leave it.
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &m_pairs; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &m_pairs; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

    // Whether the leaves of two proxies overlap.
    [[nodiscard]] static bool LeavesOverlap(const btBroadphaseProxy* a, const btBroadphaseProxy* b);
    // Whether the proxy's leaf holds the given bounds.
    [[nodiscard]] static bool LeafContains(const btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                           const btVector3& aabbMax);
    // Gives the proxy a leaf of the given (larger) bounds and records the
    // exact bounds, which rays and the narrow phase test.
    void SetLeaf(btBroadphaseProxy* proxy, const btVector3& leafMin, const btVector3& leafMax,
                 const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* dispatcher);

    [[nodiscard]] const btDbvtNode* Root(Tree tree) const { return m_trees[tree].m_root; }
    [[nodiscard]] int LeafCount(Tree tree) const {
        return tree == MOVING && m_movingIndex == MovingIndex::GRID ? static_cast<int>(m_grid.size())
                                                                     : m_trees[tree].m_leaves;
    }
    [[nodiscard]] MovingIndex KinematicIndex() const { return m_movingIndex; }

    // Kinematic leaves whose bounds a ray from `from` along the unit `dir`
    // meets within visitor.Limit() (MovingIndex::GRID only; with the tree,
    // walk Root(MOVING)). A leaf is visited once.
    void MovingAlongRay(const btVector3& from, const btVector3& dir, RayVisitor& visitor);

private:
    struct GridLeaf {
        btDbvtVolume Box;
        Proxy* Owner = nullptr;
        std::uint32_t Stamp = 0;  // the last query that met it
        std::int32_t X0 = 0, Z0 = 0, X1 = 0, Z1 = 0;  // cells covered; listed in (X0, Z0)
    };

    // Adds the pairs of a leaf that was just placed.
    void PairLeaf(Proxy* proxy);
    // Gives a proxy its leaf bounds (in its tree, or in the grid).
    void PlaceLeaf(Proxy* proxy, const btDbvtVolume& volume);
    void SortGrid();
    std::uint32_t Bucket(std::int32_t x, std::int32_t z) const;
    std::uint32_t NextStamp();
    template <typename F>
    auto GridVisitor(F& f);
    // Calls f(GridLeaf&) once for each kinematic leaf whose cells meet the box.
    template <typename F>
    void ForGridInBox(const btDbvtVolume& box, F&& f);
    // Calls f(GridLeaf&) once for each kinematic leaf in the cells along a
    // ray whose line is widened by [lo, hi], nearest cells first, up to limit().
    template <typename Limit, typename F>
    void ForGridAlongRay(const btVector3& from, const btVector3& dir, const btVector3& lo, const btVector3& hi,
                         const Limit& limit, F&& f);

    btDbvt m_trees[TREE_COUNT];
    btHashedOverlappingPairCache m_pairs;
    std::uint32_t m_nextUid = 1;
    bool m_moved = false;  // a leaf was placed or moved since the last clean-up
    btAlignedObjectArray<const btDbvtNode*> m_rayStack;
    btNodeStack m_boxStack;
    btAlignedObjectArray<btBroadphaseProxy*> m_found;

    MovingIndex m_movingIndex;
    std::vector<GridLeaf> m_grid;              // kinematic leaves, dense
    std::vector<std::uint32_t> m_gridOversize;  // leaves spanning too many cells
    std::vector<std::uint32_t> m_cellStart;     // per bucket: first of its leaves in m_cellLeaves
    std::vector<std::uint32_t> m_cellLeaves;    // leaves by bucket
    std::uint32_t m_bucketMask = 0;
    // Cells beyond its first that the widest listed leaf spans along x and z
    // (at least: they grow at once, and shrink when the grid is sorted).
    std::int32_t m_spanX = 0;
    std::int32_t m_spanZ = 0;
    std::uint32_t m_stamp = 0;
    bool m_gridSorted = true;
};

}  // namespace bt::physics
