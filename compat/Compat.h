#pragma once
// The verdict table and the compatibility test: two names in, the pair line and a verdict out.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace compat {

// Indexed from 1, as the draw is.
struct TVerdictTable {
    static constexpr int Low = 1;
    static constexpr int High = 26;
    std::array<std::wstring_view, High - Low + 1> texts;

    constexpr std::wstring_view operator[](int index) const { return texts.at(static_cast<std::size_t>(index - Low)); }
    static constexpr int Count() { return High - Low + 1; }
};

// Four to a row, as the table reads.
// clang-format off
inline constexpr TVerdictTable Verdicts{{
    L"两人有默契",       L"他非常关心你",     L"你和他只能做朋友", L"兴趣不合",
    L"男生主动",         L"第三者介入",       L"他非常讨厌你",     L"早点分手比较好",
    L"他有一堆女朋友",   L"两情相悦",         L"他对你献真情",     L"他已有心上人",
    L"此情不渝",         L"他时常暗中注意你", L"他有企图要小心",   L"他会爱你",
    L"他非常在乎你",     L"女方主动",         L"也有人暗中注意你", L"女方单恋",
    L"不能长相厮守",     L"他会喜欢你",       L"要长期交往",       L"他早就爱上你",
    L"他会抛弃你",       L"要互相沟通",
}};
// clang-format on

struct TCompatibilityResult {
    std::wstring pairLine;
    std::wstring_view verdict;  // points into Verdicts, which lives for the whole run
};

// Draws a verdict index from the generator as it stands: Low..High, each equally likely.
int DrawVerdictIndex() noexcept;

// name1 + "--" + name2, untouched.
std::wstring JoinNames(std::wstring_view name1, std::wstring_view name2);

// The test for one seed: the verdict is a function of the seed alone.
TCompatibilityResult RunCompatibilityTest(std::wstring_view name1, std::wstring_view name2, std::uint32_t seed);

// Reseeds from the clock on every call, so no state carries over between tests.
TCompatibilityResult RunCompatibilityTest(std::wstring_view name1, std::wstring_view name2);

}  // namespace compat
