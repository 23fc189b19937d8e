#pragma once
// The live instances of one emitter kind, for the simulation and the
// renderer to walk. Removal swaps with the last entry: order is not kept.

#include <algorithm>
#include <span>
#include <vector>

namespace bt {

template <typename T>
class LiveList {
public:
    static std::span<T* const> All() { return Items(); }
    // Adds once; `registered` is the instance's own flag.
    static void Add(T* item, bool& registered) {
        if (registered) return;
        Items().push_back(item);
        registered = true;
    }
    static void Remove(T* item, bool& registered) {
        if (!registered) return;
        auto& items = Items();
        auto it = std::find(items.begin(), items.end(), item);
        if (it != items.end()) {
            *it = items.back();
            items.pop_back();
        }
        registered = false;
    }

private:
    static std::vector<T*>& Items() {
        static std::vector<T*> items = [] {
            std::vector<T*> v;
            v.reserve(64);
            return v;
        }();
        return items;
    }
};

}  // namespace bt
