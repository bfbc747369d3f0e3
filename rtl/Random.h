#pragma once
// The process-wide pseudo-random generator: 32 bits of state, reseeded from the clock.

#include <cstdint>

namespace rtl {

// Reseeds the generator from the finest clock the platform has.
void Randomize() noexcept;

// A draw uniform over [0, bound); 0 when bound is 0.
std::uint32_t Random(std::uint32_t bound) noexcept;

// Sets the state directly, so tests can replay a seed.
void SetRandSeed(std::uint32_t seed) noexcept;
std::uint32_t RandSeed() noexcept;

// The clock reading Randomize() seeds from (platform specific).
std::uint32_t ClockSeed() noexcept;

}  // namespace rtl
