// Every press draws its verdict from the clock as it reads at that press. This program replaces the
// clock the generator is seeded from (rtl::ClockSeed, defined below in place of the run-time's, a
// link-time seam) and presses the real button: each verdict must be the one the clock's reading
// decides. A press that drew on from an earlier seed, or seeded once at start, gives another
// verdict with a chance of 25 in 26 each time; a correct program never fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "compat/Compat.h"
#include "rtl/Random.h"
#include "ui/Unit1.h"

namespace {
std::uint32_t clockReading = 0;
int clockReads = 0;
}  // namespace

namespace rtl {
std::uint32_t ClockSeed() noexcept {
    ++clockReads;
    return clockReading;
}
}  // namespace rtl

namespace {

std::wstring WindowText(HWND wnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(wnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(wnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

TEST(APress, DrawsTheVerdictTheClockDecidesAtThatPress) {
    auto form = std::make_unique<TForm1>(nullptr);
    form->Show();
    // Readings that repeat (the same clock, the same verdict) and readings that move.
    const std::uint32_t readings[] = {
        0u,          1u,          1u,          2u,          26u,         0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu,
        12345u,      12345u,      0x9E3779B9u, 4096u,       4097u,       4098u,       1000000u,    1000001u,
        0xDEADBEEFu, 0xCAFEBABEu, 7u,          7u,          77u,         777u,        7777u,       77777u,
        0x00010000u, 0x00020000u, 0x00030000u, 0x01000000u, 0x02000000u, 31u,         32u,         33u};
    for (const std::uint32_t reading : readings) {
        SCOPED_TRACE(reading);
        clockReading = reading;
        const int readsBefore = clockReads;
        SendMessageW(form->FlatButton1->Handle(), BM_CLICK, 0, 0);
        EXPECT_EQ(clockReads, readsBefore + 1) << "a press reads the clock once";
        const auto expected = compat::RunCompatibilityTest(L"", L"", reading).verdict;
        EXPECT_EQ(WindowText(form->Label6->Handle()), expected);
    }
}

}  // namespace
