/*
 * Produces a repeatable stream of 64-bit numbers from a seed and derives integers, floats and
 * points from it. Every draw advances the shared m_state through NextU64, so adding, removing or
 * reordering draws changes all later results.
 */
#include "host/Random.h"

#include <glm/geometric.hpp>

namespace bt {
namespace {

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t x = seed;
    // SplitMix steps x between words, so the four words differ and cannot all be zero, a state
    // xoshiro would never leave. Seed 0 therefore works.
    for (uint64_t& s : m_state) s = SplitMix(x);
}

// xoshiro256**
uint64_t Random::NextU64() {
    const uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return result;
}

int32_t Random::Range(int32_t a, int32_t b) {
    // An empty range returns without using up a draw.
    if (b <= a) return a;
    // Widened first, since the full int32_t range spans 4294967295.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Rejection keeps the draw exactly uniform.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    // The limit is a multiple of span, so each remainder is equally likely below it.
    uint64_t r;
    do {
        r = NextU64();
    } while (r >= limit);
    return static_cast<int32_t>(a + static_cast<int64_t>(r % span));
}

float Random::Value() {
    // 24 random bits mapped onto [0, 1] with both ends reachable.
    const uint32_t bits = static_cast<uint32_t>(NextU64() >> 40);
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

glm::vec3 Random::InsideUnitSphere() {
    // Points of the cube outside the sphere are redrawn; about 52% are accepted, so the number of
    // draws varies.
    for (;;) {
        glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace bt
