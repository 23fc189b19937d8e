#pragma once

// Internal to the physics library: this header includes Bullet.

#include <cstdint>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace bt::physics {

// The broadphase of a PhysicsWorld. The world only tracks pairs that have a
// dynamic body or a trigger on at least one side, so the bodies live in
// three trees:
//  - ACTIVE: dynamic bodies and triggers (pickups, debris: a few dozen);
//  - MOVING: kinematic solids (the player and every walking agent);
//  - FIXED: static solids (the scenery), which never change after loading.
// Pairs are looked for between ACTIVE and every tree, never among the solids,
// so a crowd of kinematic agents packed round the player costs one tree
// update per leaf that moves instead of a walk over all its neighbours.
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
    // How far up the tree a moving leaf that left its bounds is put back from.
    static constexpr int MOVING_REINSERT_LEVELS = 4;

    struct Proxy : btBroadphaseProxy {
        btDbvtNode* Leaf = nullptr;
        // A copy of the leaf's bounds beside the exact ones: a body that moves
        // inside its leaf is checked without a visit to the tree node.
        btDbvtVolume LeafBox;
        Tree Home = FIXED;
    };

    PairBroadphase();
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
    [[nodiscard]] int LeafCount(Tree tree) const { return m_trees[tree].m_leaves; }

private:
    // Adds the pairs of a leaf that was just placed.
    void PairLeaf(Proxy* proxy);

    btDbvt m_trees[TREE_COUNT];
    btHashedOverlappingPairCache m_pairs;
    std::uint32_t m_nextUid = 1;
    bool m_moved = false;  // a leaf was placed or moved since the last clean-up
    btAlignedObjectArray<const btDbvtNode*> m_rayStack;
    btNodeStack m_boxStack;
};

}  // namespace bt::physics
