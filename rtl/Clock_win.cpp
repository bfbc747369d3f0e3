/*
 * Seeds from the performance counter's low 32 bits, falling back to GetTickCount.
 */
#include <windows.h>

#include "rtl/Random.h"

namespace rtl {

std::uint32_t ClockSeed() noexcept {
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter)) return static_cast<std::uint32_t>(counter.QuadPart);
    return GetTickCount();
}

}  // namespace rtl
