#pragma once
// Counts every heap allocation of the program, for the benchmarks' zero-
// allocation checks. The counting replacements of the global allocation
// functions live in AllocationCounter.cpp.

#include <cstdint>

namespace bt {
uint64_t AllocationCount();
}
