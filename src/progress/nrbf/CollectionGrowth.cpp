#include "progress/nrbf/CollectionGrowth.h"

#include <array>
#include <limits>

namespace bt::nrbf {

namespace {

constexpr std::array<int32_t, 72> PRIMES = {
    3,       7,       11,      17,      23,      29,     37,      47,      59,      71,      89,
    107,     131,     163,     197,     239,     293,    353,     431,     521,     631,     761,
    919,     1103,    1327,    1597,    1931,    2333,   2801,    3371,    4049,    4861,    5839,
    7013,    8419,    10103,   12143,   14591,   17519,  21023,   25229,   30293,   36353,   43627,
    52361,   62851,   75431,   90523,   108631,  130363, 156437,  187751,  225307,  270371,  324449,
    389357,  467237,  560689,  672827,  807403,  968897, 1162687, 1395263, 1674319, 2009191, 2411033,
    2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

constexpr int32_t HASH_PRIME = 101;
constexpr int32_t MAX_PRIME_ARRAY_LENGTH = 0x7FEFFFFD;

bool IsPrime(int32_t candidate) {
    if ((candidate & 1) == 0) {
        return candidate == 2;
    }
    for (int64_t divisor = 3; divisor * divisor <= candidate; divisor += 2) {
        if (candidate % divisor == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int32_t CollectionGrowth::ListCapacityFor(int32_t capacity, size_t count) {
    int64_t result = capacity < 0 ? 0 : capacity;
    while (static_cast<size_t>(result) < count) {
        result = result == 0 ? 4 : result * 2;
        if (result > MAX_ARRAY_LENGTH) {
            result = MAX_ARRAY_LENGTH;
            break;
        }
    }
    return static_cast<int32_t>(result);
}

int32_t CollectionGrowth::GetPrime(int32_t min) {
    for (int32_t prime : PRIMES) {
        if (prime >= min) {
            return prime;
        }
    }
    for (int32_t candidate = min | 1; candidate < std::numeric_limits<int32_t>::max(); candidate += 2) {
        if (IsPrime(candidate) && (candidate - 1) % HASH_PRIME != 0) {
            return candidate;
        }
    }
    return min;
}

int32_t CollectionGrowth::ExpandPrime(int32_t oldSize) {
    int64_t newSize = 2 * static_cast<int64_t>(oldSize);
    if (newSize > MAX_PRIME_ARRAY_LENGTH && MAX_PRIME_ARRAY_LENGTH > oldSize) {
        return MAX_PRIME_ARRAY_LENGTH;
    }
    return GetPrime(static_cast<int32_t>(newSize));
}

int32_t CollectionGrowth::HashSizeFor(int32_t hashSize, size_t count) {
    if (count == 0) {
        return hashSize < 0 ? 0 : hashSize;
    }
    int32_t result = hashSize <= 0 ? GetPrime(0) : hashSize;
    while (static_cast<size_t>(result) < count && result < MAX_PRIME_ARRAY_LENGTH) {
        result = ExpandPrime(result);
    }
    return result;
}

}  // namespace bt::nrbf
