#include "rtl/Random.h"

namespace rtl {
namespace {

std::uint32_t state = 0;

// A Weyl step walks the whole 32-bit state space; the output is a strong bijective mix of the
// state, so seeds one clock tick apart give unrelated draws (a bare LCG's first output would not).
std::uint32_t Next() noexcept {
    state += 0x9E3779B9u;
    std::uint32_t z = state;
    z ^= z >> 16;
    z *= 0x7FEB352Du;
    z ^= z >> 15;
    z *= 0x846CA68Bu;
    z ^= z >> 16;
    return z;
}

}  // namespace

void Randomize() noexcept { state = ClockSeed(); }

void SetRandSeed(std::uint32_t seed) noexcept { state = seed; }

std::uint32_t RandSeed() noexcept { return state; }

// Multiply-shift with rejection: exactly uniform, and a division only in the rare rejection case.
std::uint32_t Random(std::uint32_t bound) noexcept {
    if (bound == 0) return 0;
    std::uint64_t product = std::uint64_t{Next()} * bound;
    auto low = static_cast<std::uint32_t>(product);
    if (low < bound) {
        const std::uint32_t threshold = (0u - bound) % bound;
        while (low < threshold) {
            product = std::uint64_t{Next()} * bound;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}

}  // namespace rtl
