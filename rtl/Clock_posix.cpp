/*
 * Seeds from the steady clock's tick count, keeping the low 32 bits.
 */
#include <chrono>

#include "rtl/Random.h"

namespace rtl {

std::uint32_t ClockSeed() noexcept {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(ticks);
}

}  // namespace rtl
