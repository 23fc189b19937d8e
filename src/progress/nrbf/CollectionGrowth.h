#pragma once

#include <cstddef>
#include <cstdint>

namespace bt::nrbf {

// Growth rules of the runtime's generic list and hash table, so that the
// capacities written to the save file are the ones the runtime itself reaches.
class CollectionGrowth {
public:
    static constexpr int32_t MAX_ARRAY_LENGTH = 0x7FEFFFFF;

    // Capacity after appending until `count` entries fit, starting from
    // `capacity`: 0 -> 4 -> 8 -> 16 ... (unchanged when it already fits).
    static int32_t ListCapacityFor(int32_t capacity, size_t count);

    // Smallest table prime >= min (the runtime's bucket-count primes).
    static int32_t GetPrime(int32_t min);
    // Next bucket count when a full table of `oldSize` grows.
    static int32_t ExpandPrime(int32_t oldSize);
    // Bucket count after inserting until `count` entries fit, starting from
    // `hashSize` (0: never allocated). Stays 0 only for 0 entries.
    static int32_t HashSizeFor(int32_t hashSize, size_t count);
};

}  // namespace bt::nrbf
