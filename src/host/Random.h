#pragma once
// The run's one random generator. Every draw of the game goes through it, so a
// run is a pure function of its seed. The draws are defined here, not by the
// standard library's distributions, so they are the same on every platform.

#include <cstdint>

#include <glm/vec3.hpp>

namespace bt {

class Random {
public:
    explicit Random(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);

    // Integer uniformly from [a, b); a when b <= a.
    int32_t Range(int32_t a, int32_t b);
    // Float uniformly from [a, b], both ends possible.
    float Range(float a, float b);
    // Uniform point inside the unit sphere.
    glm::vec3 InsideUnitSphere();
    // Float uniformly from [0, 1].
    float Value();

    uint64_t NextU64();

private:
    uint64_t m_state[4];
};

}  // namespace bt
