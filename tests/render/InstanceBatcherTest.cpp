// Grouping of the frame's mesh draws into one instanced batch per mesh.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/render/InstanceBatcher.h"

namespace {

using namespace bt::render;

// Items carry their own number in the colour's red channel so the test can
// find where each one went.
DrawItem Item(uint32_t mesh, int id, bool main, bool shadow, float alpha = 1.0f, float depth = 0.0f) {
    DrawItem it;
    it.mesh = mesh;
    it.color = glm::vec4(static_cast<float>(id), 0.0f, 0.0f, alpha);
    // The same number goes into the translation, so a test can set model[3].x against color.r and
    // catch a matrix that ended up beside another item's colour.
    it.model[3] = glm::vec4(static_cast<float>(id), 0, 0, 1);
    it.inMain = main;
    it.inShadow = shadow;
    it.viewDepth = depth;
    return it;
}

// A multiset ignores the order inside a range, which the batcher may choose, but still shows an
// item that was lost or written twice.
std::multiset<int> Ids(const InstanceBatcher& b, uint32_t first, uint32_t count) {
    std::multiset<int> ids;
    for (uint32_t i = first; i < first + count; ++i) ids.insert(static_cast<int>(b.Instances()[i].color.r));
    return ids;
}

// Begin(6) allows for six meshes but only 1, 3 and 4 get items, so a batch for an empty mesh would
// raise the count above 3. Each item is in both the main and the shadow pass yet is stored once:
// with perMesh 10 there are 30 instances, not 60, because the two ranges of a batch overlap.
TEST(InstanceBatcherTest, OneBatchPerMeshWhateverTheCount) {
    for (int perMesh : {1, 10, 300}) {
        InstanceBatcher b;
        b.Begin(6);
        int id = 0;
        for (int i = 0; i < perMesh; ++i) {
            for (uint32_t m : {1u, 3u, 4u}) b.Add(Item(m, id++, true, true));
        }
        b.Build();
        ASSERT_EQ(b.Batches().size(), 3u) << perMesh;
        for (const MeshBatch& batch : b.Batches()) {
            EXPECT_EQ(batch.mainCount, static_cast<uint32_t>(perMesh));
            EXPECT_EQ(batch.shadowCount, static_cast<uint32_t>(perMesh));
        }
        EXPECT_EQ(b.Instances().size(), static_cast<size_t>(perMesh) * 3);
    }
}

// Eight items cover the combinations of main, shadow and faded. Items 1 and 5 must lie in both
// ranges of mesh 0, with 3 and 7 on the shadow side and 2 on the main side.
TEST(InstanceBatcherTest, ShadowAndMainRangesHoldExactlyTheirItems) {
    InstanceBatcher b;
    b.Begin(2);
    b.Add(Item(0, 1, true, true));     // both
    b.Add(Item(0, 2, true, false));    // main only (no shadow)
    b.Add(Item(0, 3, false, true));    // shadow only (off screen caster)
    b.Add(Item(1, 4, true, false));
    b.Add(Item(0, 5, true, true));
    b.Add(Item(0, 6, false, false));   // neither: dropped
    // An alpha below 1 takes the item out of the main range and into Transparent(), but it still
    // casts, so it stays in the shadow range of its mesh.
    b.Add(Item(0, 7, true, true, 0.4f, 10.0f));   // faded caster
    b.Add(Item(0, 8, true, false, 0.5f, 30.0f));  // faded, no shadow
    b.Build();
    ASSERT_EQ(b.Batches().size(), 2u);
    const MeshBatch& m0 = b.Batches()[0];
    EXPECT_EQ(m0.mesh, 0u);
    EXPECT_EQ(Ids(b, m0.first, m0.shadowCount), (std::multiset<int>{1, 3, 5, 7}));
    EXPECT_EQ(Ids(b, m0.mainFirst, m0.mainCount), (std::multiset<int>{1, 2, 5}));
    const MeshBatch& m1 = b.Batches()[1];
    EXPECT_EQ(Ids(b, m1.mainFirst, m1.mainCount), (std::multiset<int>{4}));
    EXPECT_EQ(m1.shadowCount, 0u);
    // Faded objects are drawn one by one, far to near, outside the batches.
    ASSERT_EQ(b.Transparent().size(), 2u);
    // Item 8 at depth 30 comes before item 7 at depth 10, although it was added later.
    EXPECT_EQ(static_cast<int>(b.Instances()[b.Transparent()[0].instance].color.r), 8);
    EXPECT_EQ(static_cast<int>(b.Instances()[b.Transparent()[1].instance].color.r), 7);
    for (const TransparentDraw& t : b.Transparent()) {
        EXPECT_GE(t.instance, m1.mainFirst + m1.mainCount) << "after every batch";
    }
    // The instance carries the item's own matrix, not a neighbour's.
    for (const InstanceData& d : b.Instances()) EXPECT_EQ(d.model[3].x, d.color.r);
}

// Items 1 and 4 share depth 20, items 0 and 2 share depth 5, and 3 is nearest at 1. Within a tie
// the order of Add decides, so blended objects at equal depth don't swap places from frame to
// frame.
TEST(InstanceBatcherTest, TransparentOrderIsFarToNearAndStableOnTies) {
    InstanceBatcher b;
    b.Begin(1);
    const float depths[] = {5.0f, 20.0f, 5.0f, 1.0f, 20.0f};
    for (int i = 0; i < 5; ++i) b.Add(Item(0, i, true, false, 0.3f, depths[i]));
    b.Build();
    std::vector<int> order;
    for (const TransparentDraw& t : b.Transparent()) order.push_back(static_cast<int>(b.Instances()[t.instance].color.r));
    EXPECT_EQ(order, (std::vector<int>{1, 4, 0, 2, 3}));
}

// The first frame leaves a batch for mesh 2 and a faded draw behind. The second uses another mesh
// and nothing faded, so anything left over shows up in one of the four checks.
TEST(InstanceBatcherTest, BeginForgetsThePreviousFrame) {
    InstanceBatcher b;
    b.Begin(3);
    b.Add(Item(2, 1, true, true));
    b.Add(Item(2, 2, true, true, 0.5f));
    b.Build();
    b.Begin(3);
    b.Add(Item(0, 9, true, false));
    b.Build();
    ASSERT_EQ(b.Batches().size(), 1u);
    EXPECT_EQ(b.Batches()[0].mesh, 0u);
    EXPECT_TRUE(b.Transparent().empty());
    EXPECT_EQ(b.Instances().size(), 1u);
}

}  // namespace
