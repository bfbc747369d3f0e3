/*
 * Turns two names and a seed into a pair line and a verdict. The seed restarts the shared
 * generator and the draw that follows picks the verdict; the names shape only the line.
 */
#include "compat/Compat.h"

#include "rtl/Random.h"

namespace compat {

int DrawVerdictIndex() noexcept {
    // Random(26) gives 0 to 25, so adding Low yields 1 to 26.
    return static_cast<int>(rtl::Random(static_cast<std::uint32_t>(TVerdictTable::Count()))) + TVerdictTable::Low;
}

std::wstring JoinNames(std::wstring_view name1, std::wstring_view name2) {
    std::wstring line;
    line.reserve(name1.size() + 2 + name2.size());
    line.append(name1).append(L"--").append(name2);
    return line;
}

TCompatibilityResult RunCompatibilityTest(std::wstring_view name1, std::wstring_view name2, std::uint32_t seed) {
    rtl::SetRandSeed(seed);
    const int index = DrawVerdictIndex();
    return {JoinNames(name1, name2), Verdicts[index]};
}

TCompatibilityResult RunCompatibilityTest(std::wstring_view name1, std::wstring_view name2) {
    return RunCompatibilityTest(name1, name2, rtl::ClockSeed());
}

}  // namespace compat
