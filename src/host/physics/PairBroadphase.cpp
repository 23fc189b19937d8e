#include "host/physics/PairBroadphase.h"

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
    PairWithLeaf(btOverlappingPairCache& pairs, const btDbvtNode* leaf) : Pairs(pairs), Leaf(leaf) {}
    void Process(const btDbvtNode* other) override {
        if (other != Leaf) {
            Pairs.addOverlappingPair(static_cast<btBroadphaseProxy*>(other->data),
                                     static_cast<btBroadphaseProxy*>(Leaf->data));
        }
    }
    btOverlappingPairCache& Pairs;
    const btDbvtNode* Leaf;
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

PairBroadphase::Proxy* AsProxy(btBroadphaseProxy* proxy) {
    return static_cast<PairBroadphase::Proxy*>(proxy);
}

}  // namespace

PairBroadphase::PairBroadphase() {
    // A walking agent leaves its leaf every second or so and is put back a
    // step or two away from where it was. Put back from the root, each such
    // move walks the whole depth of a tree of thousands of agents down and up
    // again (a cache miss a level); from a few levels above its old place it
    // costs a few levels. The incremental optimisation of every step keeps
    // the tree in shape.
    m_trees[MOVING].m_lkhd = MOVING_REINSERT_LEVELS;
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
    proxy->Leaf = m_trees[proxy->Home].insert(proxy->LeafBox, proxy);
    PairLeaf(proxy);
    return proxy;
}

void PairBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    Proxy* p = AsProxy(proxy);
    m_trees[p->Home].remove(p->Leaf);
    m_pairs.removeOverlappingPairsContainingProxy(p, dispatcher);
    delete p;
}

void PairBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher* /*dispatcher*/) {
    Proxy* p = AsProxy(proxy);
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    if (!p->LeafBox.Contain(volume)) {
        p->LeafBox = volume;
        m_trees[p->Home].update(p->Leaf, volume);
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
    m_trees[p->Home].update(p->Leaf, volume);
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
    PairWithLeaf pairs(m_pairs, proxy->Leaf);
    const btDbvtVolume& volume = proxy->Leaf->volume;
    m_trees[ACTIVE].collideTVNoStackAlloc(m_trees[ACTIVE].m_root, volume, m_boxStack, pairs);
    if (proxy->Home == ACTIVE) {
        m_trees[MOVING].collideTVNoStackAlloc(m_trees[MOVING].m_root, volume, m_boxStack, pairs);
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
    for (const btDbvt& tree : m_trees) {
        tree.rayTestInternal(tree.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
                             rayCallback.m_lambda_max, aabbMin, aabbMax, m_rayStack, leaves);
    }
}

void PairBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                              btBroadphaseAabbCallback& callback) {
    BoxLeaves leaves(callback);
    const btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (const btDbvt& tree : m_trees) {
        tree.collideTVNoStackAlloc(tree.m_root, volume, m_boxStack, leaves);
    }
}

void PairBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Keeps both trees balanced as leaves come and go, a little per step.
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
        if (!Intersect(a->Leaf->volume, b->Leaf->volume)) {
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
    aabbMin = bounds.Mins();
    aabbMax = bounds.Maxs();
}

}  // namespace bt::physics
