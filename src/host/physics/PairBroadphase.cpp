#include "host/physics/PairBroadphase.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace bt::physics {

namespace {

// Dynamic bodies and triggers are the only bodies a tracked pair can start from.
PairBroadphase::Tree HomeOf(const void* userPtr) {
    const auto* obj = static_cast<const btCollisionObject*>(userPtr);
    if (obj == nullptr) {
        return PairBroadphase::ACTIVE;
    }
    const bool trigger = (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    if (trigger || !obj->isStaticOrKinematicObject()) {
        return PairBroadphase::ACTIVE;
    }
    return obj->isKinematicObject() ? PairBroadphase::MOVING : PairBroadphase::FIXED;
}

// Offers every leaf met to the pair cache (whose filter decides) as a pair
// with the leaf being placed.
struct PairWithLeaf final : btDbvt::ICollide {
    PairWithLeaf(btOverlappingPairCache& pairs, btBroadphaseProxy* proxy) : Pairs(pairs), Proxy(proxy) {}
    void Process(const btDbvtNode* other) override {
        auto* found = static_cast<btBroadphaseProxy*>(other->data);
        if (found != Proxy) {
            Pairs.addOverlappingPair(found, Proxy);
        }
    }
    btOverlappingPairCache& Pairs;
    btBroadphaseProxy* Proxy;
};

struct RayLeaves final : btDbvt::ICollide {
    explicit RayLeaves(btBroadphaseRayCallback& callback) : Callback(callback) {}
    void Process(const btDbvtNode* leaf) override { Callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
    btBroadphaseRayCallback& Callback;
};

struct BoxLeaves final : btDbvt::ICollide {
    explicit BoxLeaves(btBroadphaseAabbCallback& callback) : Callback(callback) {}
    void Process(const btDbvtNode* leaf) override { Callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
    btBroadphaseAabbCallback& Callback;
};

// Collects every leaf met, for pairs that are added in a fixed order.
struct CollectLeaves final : btDbvt::ICollide {
    explicit CollectLeaves(btAlignedObjectArray<btBroadphaseProxy*>& out) : Out(out) {}
    void Process(const btDbvtNode* leaf) override { Out.push_back(static_cast<btBroadphaseProxy*>(leaf->data)); }
    btAlignedObjectArray<btBroadphaseProxy*>& Out;
};

PairBroadphase::Proxy* AsProxy(btBroadphaseProxy* proxy) {
    return static_cast<PairBroadphase::Proxy*>(proxy);
}

constexpr btScalar INV_CELL = btScalar(1) / PairBroadphase::GRID_CELL;
// Cells are counted in 32 bits; bounds beyond this many cells from the origin
// (a body that flew off) are clamped.
constexpr btScalar MAX_CELL = btScalar(1 << 24);

std::int32_t CellOf(btScalar coordinate) {
    const btScalar c = std::floor(coordinate * INV_CELL);
    return static_cast<std::int32_t>(std::clamp(c, -MAX_CELL, MAX_CELL));
}


btVector3 InverseDirection(const btVector3& dir) {
    btVector3 inv(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        inv[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    }
    return inv;
}

}  // namespace

PairBroadphase::PairBroadphase(MovingIndex movingIndex) : m_movingIndex(movingIndex) {
    // A walking agent leaves its leaf every second or so and is put back a
    // step or two away from where it was. Put back from the root, each such
    // move walks the whole depth of a tree of thousands of agents down and up
    // again (a cache miss a level); from a few levels above its old place it
    // costs a few levels. The incremental optimisation of every step keeps
    // the tree in shape.
    m_trees[MOVING].m_lkhd = MOVING_REINSERT_LEVELS;
    m_found.reserve(256);
}

PairBroadphase::~PairBroadphase() {
    // The world removes its bodies first; anything left is freed with its leaf.
    for (btDbvt& tree : m_trees) {
        btAlignedObjectArray<const btDbvtNode*> leaves;
        struct Collect final : btDbvt::ICollide {
            explicit Collect(btAlignedObjectArray<const btDbvtNode*>& out) : Out(out) {}
            void Process(const btDbvtNode* leaf) override { Out.push_back(leaf); }
            btAlignedObjectArray<const btDbvtNode*>& Out;
        } collect(leaves);
        if (tree.m_root != nullptr) {
            btDbvt::enumLeaves(tree.m_root, collect);
        }
        for (int i = 0; i < leaves.size(); ++i) {
            delete static_cast<Proxy*>(leaves[i]->data);
        }
        tree.clear();
    }
    for (const GridLeaf& leaf : m_grid) {
        delete leaf.Owner;
    }
}

btBroadphaseProxy* PairBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int /*shapeType*/,
                                               void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                               btDispatcher* /*dispatcher*/) {
    auto* proxy = new Proxy;
    proxy->m_clientObject = userPtr;
    proxy->m_collisionFilterGroup = collisionFilterGroup;
    proxy->m_collisionFilterMask = collisionFilterMask;
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    proxy->m_uniqueId = static_cast<int>(m_nextUid++ & 0x7FFFFFFFu);
    proxy->Home = HomeOf(userPtr);
    proxy->LeafBox = btDbvtVolume::FromMM(aabbMin, aabbMax);
    if (proxy->Home == MOVING && m_movingIndex == MovingIndex::GRID) {
        proxy->GridIndex = static_cast<int>(m_grid.size());
        m_grid.push_back(GridLeaf{});
        m_grid.back().Owner = proxy;
        m_gridSorted = false;
        if (m_cellLeaves.capacity() < m_grid.capacity()) {
            // Room for the sort of every leaf, made while bodies are added.
            m_cellLeaves.reserve(m_grid.capacity());
            m_gridOversize.reserve(m_grid.capacity());
        }
        PlaceLeaf(proxy, proxy->LeafBox);
    } else {
        proxy->Leaf = m_trees[proxy->Home].insert(proxy->LeafBox, proxy);
    }
    PairLeaf(proxy);
    return proxy;
}

void PairBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    Proxy* p = AsProxy(proxy);
    if (p->GridIndex >= 0) {
        const auto at = static_cast<std::size_t>(p->GridIndex);
        m_grid[at] = m_grid.back();
        m_grid[at].Owner->GridIndex = p->GridIndex;
        m_grid.pop_back();
        m_gridSorted = false;
    } else {
        m_trees[p->Home].remove(p->Leaf);
    }
    m_pairs.removeOverlappingPairsContainingProxy(p, dispatcher);
    delete p;
}

void PairBroadphase::PlaceLeaf(Proxy* proxy, const btDbvtVolume& volume) {
    if (proxy->GridIndex < 0) {
        btDbvtVolume box = volume;
        m_trees[proxy->Home].update(proxy->Leaf, box);
        return;
    }
    GridLeaf& leaf = m_grid[static_cast<std::size_t>(proxy->GridIndex)];
    leaf.Box = volume;
    const std::int32_t x0 = CellOf(volume.Mins().x());
    const std::int32_t z0 = CellOf(volume.Mins().z());
    const std::int32_t x1 = CellOf(volume.Maxs().x());
    const std::int32_t z1 = CellOf(volume.Maxs().z());
    const bool wasOversize = leaf.X1 - leaf.X0 >= GRID_MAX_SPAN || leaf.Z1 - leaf.Z0 >= GRID_MAX_SPAN;
    const bool oversize = x1 - x0 >= GRID_MAX_SPAN || z1 - z0 >= GRID_MAX_SPAN;
    // A leaf whose first cell stays the same stays listed where it is:
    // queries read its bounds from the list of leaves.
    if (x0 != leaf.X0 || z0 != leaf.Z0 || oversize != wasOversize) {
        m_gridSorted = false;
    }
    leaf.X0 = x0;
    leaf.Z0 = z0;
    leaf.X1 = x1;
    leaf.Z1 = z1;
    if (!oversize) {
        m_spanX = std::max(m_spanX, x1 - x0);
        m_spanZ = std::max(m_spanZ, z1 - z0);
    }
}

std::uint32_t PairBroadphase::Bucket(std::int32_t x, std::int32_t z) const {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u + static_cast<std::uint32_t>(z) * 0x85EBCA77u;
    h ^= h >> 15;
    return h & m_bucketMask;
}

std::uint32_t PairBroadphase::NextStamp() {
    if (++m_stamp == 0) {
        for (GridLeaf& leaf : m_grid) {
            leaf.Stamp = 0;
        }
        m_stamp = 1;
    }
    return m_stamp;
}

// A counting sort of the leaves by the buckets of their first cells. The
// buckets (a power of two, at least twice the leaves) are hashed from the
// cells, so the grid has no bounds; leaves of different cells that share a
// bucket are told apart by their bounds.
void PairBroadphase::SortGrid() {
    m_gridSorted = true;
    std::size_t buckets = 64;
    while (buckets < 2 * m_grid.capacity()) {
        buckets *= 2;
    }
    if (m_cellStart.size() != buckets + 1) {
        m_cellStart.assign(buckets + 1, 0);
    } else {
        std::fill(m_cellStart.begin(), m_cellStart.end(), 0);
    }
    m_bucketMask = static_cast<std::uint32_t>(buckets - 1);
    m_gridOversize.clear();
    m_spanX = 0;
    m_spanZ = 0;
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < m_grid.size(); ++i) {
        const GridLeaf& leaf = m_grid[i];
        if (leaf.X1 - leaf.X0 >= GRID_MAX_SPAN || leaf.Z1 - leaf.Z0 >= GRID_MAX_SPAN) {
            m_gridOversize.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        m_spanX = std::max(m_spanX, leaf.X1 - leaf.X0);
        m_spanZ = std::max(m_spanZ, leaf.Z1 - leaf.Z0);
        ++m_cellStart[Bucket(leaf.X0, leaf.Z0)];
        ++total;
    }
    // Each bucket's count becomes the end of its run; filling from the end
    // of each run leaves it at the run's start.
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        sum += m_cellStart[b];
        m_cellStart[b] = sum;
    }
    m_cellStart[buckets] = total;
    m_cellLeaves.resize(total);
    std::size_t next = 0;
    for (std::size_t i = 0; i < m_grid.size(); ++i) {
        if (next < m_gridOversize.size() && m_gridOversize[next] == i) {
            ++next;
            continue;
        }
        const GridLeaf& leaf = m_grid[i];
        m_cellLeaves[--m_cellStart[Bucket(leaf.X0, leaf.Z0)]] = static_cast<std::uint32_t>(i);
    }
}

// Sorts the grid again if a leaf changed cell, and gives back what hands
// each leaf to f at most once in this query.
template <typename F>
auto PairBroadphase::GridVisitor(F& f) {
    if (!m_gridSorted) {
        SortGrid();
    }
    const std::uint32_t stamp = NextStamp();
    return [this, stamp, &f](std::uint32_t index) {
        GridLeaf& leaf = m_grid[index];
        if (leaf.Stamp != stamp) {
            leaf.Stamp = stamp;
            f(leaf);
        }
    };
}

template <typename F>
void PairBroadphase::ForGridInBox(const btDbvtVolume& box, F&& f) {
    if (m_grid.empty()) {
        return;
    }
    const auto visit = GridVisitor(f);
    // Leaves listed up to the widest span further down reach into the box.
    const std::int32_t x0 = CellOf(box.Mins().x()) - m_spanX;
    const std::int32_t z0 = CellOf(box.Mins().z()) - m_spanZ;
    const std::int32_t x1 = CellOf(box.Maxs().x());
    const std::int32_t z1 = CellOf(box.Maxs().z());
    const std::int64_t cells = (std::int64_t{x1} - x0 + 1) * (std::int64_t{z1} - z0 + 1);
    if (cells > static_cast<std::int64_t>(m_grid.size())) {
        // A box larger than the horde: every leaf once is cheaper.
        for (std::size_t i = 0; i < m_grid.size(); ++i) {
            visit(static_cast<std::uint32_t>(i));
        }
        return;
    }
    for (std::int32_t z = z0; z <= z1; ++z) {
        for (std::int32_t x = x0; x <= x1; ++x) {
            const std::uint32_t b = Bucket(x, z);
            for (std::uint32_t k = m_cellStart[b]; k < m_cellStart[b + 1]; ++k) {
                visit(m_cellLeaves[k]);
            }
        }
    }
    for (const std::uint32_t index : m_gridOversize) {
        visit(index);
    }
}

// The ray is cut into pieces no longer than a cell across the ground; each
// piece visits the cells its bounds (widened by [lo, hi], and downwards by
// the widest leaf's span) cover that the piece before did not. Along a line
// those ranges only move forward, so no cell is visited twice, and a leaf
// that the widened line meets before the start of a piece is listed in a
// cell of an earlier piece.
template <typename Limit, typename F>
void PairBroadphase::ForGridAlongRay(const btVector3& from, const btVector3& dir, const btVector3& lo,
                                     const btVector3& hi, const Limit& limit, F&& f) {
    if (m_grid.empty()) {
        return;
    }
    const auto visit = GridVisitor(f);
    constexpr btScalar MAX_PIECES = 4096;
    // Pieces are widened a little: the leaf tests work the ray's points out
    // in their own way, and a leaf they meet on a cell's edge must be in a
    // cell that was visited.
    constexpr btScalar SLACK = 1e-3f;
    const btScalar across = std::sqrt(dir.x() * dir.x() + dir.z() * dir.z());
    const btScalar length = limit();
    const btScalar piece = across > btScalar(0) ? GRID_CELL / across : length;
    if (!(length >= btScalar(0)) || (across > btScalar(0) && length / piece > MAX_PIECES)) {
        // Absurdly long: every leaf once.
        for (std::size_t i = 0; i < m_grid.size(); ++i) {
            visit(static_cast<std::uint32_t>(i));
        }
        return;
    }
    for (const std::uint32_t index : m_gridOversize) {
        visit(index);
    }
    bool first = true;
    std::int32_t px0 = 0, pz0 = 0, px1 = -1, pz1 = -1;  // the cells of the piece before
    btScalar t0 = 0;
    while (first || t0 < limit()) {
        const btScalar t1 = std::min(t0 + piece, std::max(limit(), btScalar(0)));
        const btVector3 a = from + dir * t0;
        const btVector3 b = from + dir * t1;
        const std::int32_t x0 = CellOf(std::min(a.x(), b.x()) + lo.x() - SLACK) - m_spanX;
        const std::int32_t z0 = CellOf(std::min(a.z(), b.z()) + lo.z() - SLACK) - m_spanZ;
        const std::int32_t x1 = CellOf(std::max(a.x(), b.x()) + hi.x() + SLACK);
        const std::int32_t z1 = CellOf(std::max(a.z(), b.z()) + hi.z() + SLACK);
        for (std::int32_t z = z0; z <= z1; ++z) {
            for (std::int32_t x = x0; x <= x1; ++x) {
                if (x >= px0 && x <= px1 && z >= pz0 && z <= pz1) {
                    continue;
                }
                const std::uint32_t bucket = Bucket(x, z);
                for (std::uint32_t k = m_cellStart[bucket]; k < m_cellStart[bucket + 1]; ++k) {
                    visit(m_cellLeaves[k]);
                }
            }
        }
        px0 = x0;
        pz0 = z0;
        px1 = x1;
        pz1 = z1;
        first = false;
        if (!(t1 > t0)) {
            break;
        }
        t0 = t1;
    }
}

void PairBroadphase::MovingAlongRay(const btVector3& from, const btVector3& dir, RayVisitor& visitor) {
    const btVector3 invDir = InverseDirection(dir);
    const btVector3 none(0, 0, 0);
    ForGridAlongRay(from, dir, none, none, [&visitor] { return visitor.Limit(); }, [&](const GridLeaf& leaf) {
        btScalar enter = 0;
        if (RayHitsBox(from, invDir, leaf.Box.Mins(), leaf.Box.Maxs(), visitor.Limit(), enter)) {
            visitor.Visit(leaf.Owner);
        }
    });
}

void PairBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher* /*dispatcher*/) {
    Proxy* p = AsProxy(proxy);
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    if (!p->LeafBox.Contain(volume)) {
        p->LeafBox = volume;
        PlaceLeaf(p, volume);
        PairLeaf(p);
    }
}

void PairBroadphase::SetLeaf(btBroadphaseProxy* proxy, const btVector3& leafMin, const btVector3& leafMax,
                             const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* /*dispatcher*/) {
    Proxy* p = AsProxy(proxy);
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    btDbvtVolume volume = btDbvtVolume::FromMM(leafMin, leafMax);
    p->LeafBox = volume;
    PlaceLeaf(p, volume);
    PairLeaf(p);
}

bool PairBroadphase::LeafContains(const btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                  const btVector3& aabbMax) {
    const auto* p = static_cast<const Proxy*>(proxy);
    return p->LeafBox.Contain(btDbvtVolume::FromMM(aabbMin, aabbMax));
}

bool PairBroadphase::LeavesOverlap(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    return Intersect(static_cast<const Proxy*>(a)->LeafBox, static_cast<const Proxy*>(b)->LeafBox);
}

void PairBroadphase::PairLeaf(Proxy* proxy) {
    m_moved = true;
    PairWithLeaf pairs(m_pairs, proxy);
    const btDbvtVolume& volume = proxy->LeafBox;
    m_trees[ACTIVE].collideTVNoStackAlloc(m_trees[ACTIVE].m_root, volume, m_boxStack, pairs);
    if (proxy->Home == ACTIVE) {
        m_found.resize(0);
        if (m_movingIndex == MovingIndex::GRID) {
            ForGridInBox(volume, [this, &volume](const GridLeaf& leaf) {
                if (Intersect(leaf.Box, volume)) {
                    m_found.push_back(leaf.Owner);
                }
            });
        } else {
            CollectLeaves collect(m_found);
            m_trees[MOVING].collideTVNoStackAlloc(m_trees[MOVING].m_root, volume, m_boxStack, collect);
        }
        m_found.quickSort([](const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
            return a->m_uniqueId < b->m_uniqueId;
        });
        for (int i = 0; i < m_found.size(); ++i) {
            m_pairs.addOverlappingPair(m_found[i], proxy);
        }
        m_trees[FIXED].collideTVNoStackAlloc(m_trees[FIXED].m_root, volume, m_boxStack, pairs);
    }
}

void PairBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

void PairBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                             const btVector3& aabbMin, const btVector3& aabbMax) {
    RayLeaves leaves(rayCallback);
    for (int t = 0; t < TREE_COUNT; ++t) {
        const btDbvt& tree = m_trees[t];
        if (t == MOVING && m_movingIndex == MovingIndex::GRID) {
            btVector3 dir = rayTo - rayFrom;
            dir = dir.fuzzyZero() ? btVector3(0, 0, 0) : dir.normalized();
            const btScalar limit = rayCallback.m_lambda_max;
            // The test Bullet's tree walk makes of each leaf.
            ForGridAlongRay(rayFrom, dir, aabbMin, aabbMax, [limit] { return limit; }, [&](const GridLeaf& leaf) {
                btVector3 bounds[2] = {leaf.Box.Mins() - aabbMax, leaf.Box.Maxs() - aabbMin};
                btScalar tmin = 1;
                if (btRayAabb2(rayFrom, rayCallback.m_rayDirectionInverse, rayCallback.m_signs, bounds, tmin, 0,
                               rayCallback.m_lambda_max)) {
                    rayCallback.process(leaf.Owner);
                }
            });
            continue;
        }
        tree.rayTestInternal(tree.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
                             rayCallback.m_lambda_max, aabbMin, aabbMax, m_rayStack, leaves);
    }
}

void PairBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                              btBroadphaseAabbCallback& callback) {
    BoxLeaves leaves(callback);
    const btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (int t = 0; t < TREE_COUNT; ++t) {
        if (t == MOVING && m_movingIndex == MovingIndex::GRID) {
            ForGridInBox(volume, [&](const GridLeaf& leaf) {
                if (Intersect(leaf.Box, volume)) {
                    callback.process(leaf.Owner);
                }
            });
            continue;
        }
        m_trees[t].collideTVNoStackAlloc(m_trees[t].m_root, volume, m_boxStack, leaves);
    }
}

void PairBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Keeps the trees balanced as leaves come and go, a little per step.
    for (btDbvt& tree : m_trees) {
        tree.optimizeIncremental(1);
    }
    if (!m_moved) {
        return;
    }
    m_moved = false;
    // Removing a pair moves the last one into its place, so walk from the end.
    btBroadphasePairArray& pairs = m_pairs.getOverlappingPairArray();
    for (int i = pairs.size() - 1; i >= 0; --i) {
        Proxy* a = AsProxy(pairs[i].m_pProxy0);
        Proxy* b = AsProxy(pairs[i].m_pProxy1);
        if (!Intersect(a->LeafBox, b->LeafBox)) {
            m_pairs.removeOverlappingPair(a, b, dispatcher);
        }
    }
}

void PairBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    btDbvtVolume bounds = btDbvtVolume::FromCR(btVector3(0, 0, 0), 0);
    bool any = false;
    for (const btDbvt& tree : m_trees) {
        if (tree.m_root == nullptr) {
            continue;
        }
        if (any) {
            Merge(btDbvtVolume(bounds), tree.m_root->volume, bounds);
        } else {
            bounds = tree.m_root->volume;
            any = true;
        }
    }
    for (const GridLeaf& leaf : m_grid) {
        if (any) {
            Merge(btDbvtVolume(bounds), leaf.Box, bounds);
        } else {
            bounds = leaf.Box;
            any = true;
        }
    }
    aabbMin = bounds.Mins();
    aabbMax = bounds.Maxs();
}

}  // namespace bt::physics
