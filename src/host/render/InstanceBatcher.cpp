/*
 * Lays out instances with a counting sort in two passes. Add files each item and counts it by mesh
 * and group; Build turns the counts into offsets, then copies every item to its slot. A frame must
 * therefore run Begin, the Adds, then Build once, and the results hold until the next Begin.
 */
#include "host/render/InstanceBatcher.h"

#include <algorithm>
#include <cassert>

namespace bt::render {

void InstanceBatcher::Begin(uint32_t meshCount) {
    m_meshCount = meshCount;
    m_items.clear();
    m_instances.clear();
    m_batches.clear();
    m_transparent.clear();
    m_counts.assign(meshCount, Counts{});
}

void InstanceBatcher::Add(const DrawItem& item) {
    assert(item.mesh < m_meshCount);
    if (item.mesh >= m_meshCount) return;
    const bool opaque = item.color.a >= OPAQUE_ALPHA;
    const bool main = item.inMain && opaque;
    // Drops only items that are in neither pass; a faded item in view is kept although no group
    // may count it.
    if (!main && !item.inShadow && !(item.inMain && !opaque)) return;
    m_items.push_back(item);
    Counts& c = m_counts[item.mesh];
    if (main && item.inShadow) {
        ++c.both;
    } else if (main) {
        ++c.mainOnly;
    } else if (item.inShadow) {
        ++c.shadowOnly;  // includes transparent casters
    }
}

void InstanceBatcher::Build() {
    // Offsets of each mesh's three groups.
    m_cursor.assign(static_cast<size_t>(m_meshCount) * 3, 0);
    uint32_t next = 0;
    for (uint32_t m = 0; m < m_meshCount; ++m) {
        const Counts& c = m_counts[m];
        const uint32_t total = c.shadowOnly + c.both + c.mainOnly;
        if (total == 0) continue;
        MeshBatch b;
        b.mesh = m;
        b.first = next;
        // The two ranges overlap on the shared group. With next = 10 and counts 2, 3 and 1, the
        // shadow range is 10 to 14, the main range 12 to 15, and the next mesh starts at 16.
        b.shadowCount = c.shadowOnly + c.both;
        b.mainFirst = next + c.shadowOnly;
        b.mainCount = c.both + c.mainOnly;
        m_batches.push_back(b);
        m_cursor[m * 3 + 0] = next;
        m_cursor[m * 3 + 1] = next + c.shadowOnly;
        m_cursor[m * 3 + 2] = next + c.shadowOnly + c.both;
        next += total;
    }
    size_t transparentCount = 0;
    for (const DrawItem& it : m_items) {
        if (it.inMain && it.color.a < OPAQUE_ALPHA) ++transparentCount;
    }
    m_instances.resize(next + transparentCount);
    uint32_t tail = next;
    for (const DrawItem& it : m_items) {
        const bool opaque = it.color.a >= OPAQUE_ALPHA;
        const bool main = it.inMain && opaque;
        // This choice must match the one in Add, or a group would outgrow the slots counted for
        // it.
        int group = -1;
        if (main && it.inShadow) {
            group = 1;
        } else if (main) {
            group = 2;
        } else if (it.inShadow) {
            group = 0;
        }
        if (group >= 0) {
            uint32_t& slot = m_cursor[it.mesh * 3 + static_cast<uint32_t>(group)];
            m_instances[slot++] = InstanceData{it.model, it.color, it.glow};
        }
        // Not an else: a faded caster takes two instances, one in its shadow group and one in the
        // tail.
        if (it.inMain && !opaque) {
            m_instances[tail] = InstanceData{it.model, it.color, it.glow};
            m_transparent.push_back(TransparentDraw{it.mesh, tail, it.viewDepth});
            ++tail;
        }
    }
    // Far to near; equal depths keep the order they were added in.
    std::sort(m_transparent.begin(), m_transparent.end(), [](const TransparentDraw& a, const TransparentDraw& b) {
        // std::sort is not stable, so the instance index, which rises in Add order, breaks ties.
        if (a.viewDepth != b.viewDepth) return a.viewDepth > b.viewDepth;
        return a.instance < b.instance;
    });
}

}  // namespace bt::render
