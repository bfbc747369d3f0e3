// Screens and DPI, in-process: resizing, a change of dpi, and where the window opens on the work
// area.
#include "tests/ui/MainWindow.h"

namespace {

using namespace ui_tests;

TEST_F(MainWindow, ResizingAndMaximisingMoveNothing) {
    std::vector<RECT> before;
    for (const Row& row : Rows()) before.push_back(ClientRectIn(row.wnd, form->Handle()));
    SetWindowPos(form->Handle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT outer;
    GetWindowRect(form->Handle(), &outer);
    EXPECT_EQ(outer.right - outer.left, 900) << "the window was not resized";
    EXPECT_EQ(outer.bottom - outer.top, 700);
    ShowWindow(form->Handle(), SW_MAXIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(form->Handle()) != FALSE; })) << "the window was not maximised";
    std::size_t i = 0;
    for (const Row& row : Rows()) {
        const RECT after = ClientRectIn(row.wnd, form->Handle());
        EXPECT_TRUE(EqualRect(&after, &before[i++])) << row.name;
    }
}

// Per-monitor awareness: moving to a monitor of another DPI re-places, re-sizes and re-fonts
// everything, and a round of changes back to where it started leaves no GDI object behind.
TEST_F(MainWindow, DpiChangeRescalesEveryRectangleAndFont) {
    const HANDLE self = GetCurrentProcess();
    std::vector<long> gdiAfterRound;
    for (int round = 0; round < 3; ++round) {
        for (int dpi : {192, 120, ExpectedDpi()}) {
            SCOPED_TRACE(dpi);
            RECT suggested{100, 50, 100 + MulDiv(380, dpi, 96), 50 + MulDiv(386, dpi, 96)};
            SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            // Where the system suggests, moved up onto the work area where it is too tall for it.
            RECT work;
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            const LONG height = suggested.bottom - suggested.top;
            const LONG top = std::max(work.top, std::min(suggested.top, work.bottom - height));
            const RECT expected{suggested.left, top, suggested.right, top + height};
            RECT outer;
            GetWindowRect(form->Handle(), &outer);
            EXPECT_TRUE(EqualRect(&outer, &expected))
                << outer.left << "," << outer.top << " " << outer.right << "x" << outer.bottom;
            for (const Row& row : Rows()) {
                SCOPED_TRACE(row.name);
                const RECT rect = ClientRectIn(row.wnd, form->Handle());
                EXPECT_EQ(rect.left, MulDiv(row.left, dpi, 96));
                EXPECT_EQ(rect.top, MulDiv(row.top, dpi, 96));
                EXPECT_TRUE(HasItsDesignedSize(row, dpi));
                LOGFONTW lf{};
                GetObjectW(reinterpret_cast<HFONT>(SendMessageW(row.wnd, WM_GETFONT, 0, 0)), sizeof lf, &lf);
                EXPECT_EQ(lf.lfHeight, -MulDiv(11, dpi, 96));
            }
            // The title bar's icon is drawn at the new DPI's size, not stretched from the old one.
            auto* icon = reinterpret_cast<HICON>(SendMessageW(form->Handle(), WM_GETICON, ICON_SMALL, 0));
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(icon, &info));
            BITMAP bitmap{};
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            EXPECT_EQ(bitmap.bmWidth, GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi)));
        }
        Pump();
        gdiAfterRound.push_back(testing_support::CountGdiObjects(self));
    }
    // The first round leaves the system's caches for the new sizes; from then on the count holds.
    ASSERT_GT(gdiAfterRound[0], 0) << "the GDI handle table could not be read";
    EXPECT_LE(std::labs(gdiAfterRound[2] - gdiAfterRound[1]), 3)
        << "live GDI objects after rounds of dpi changes: " << gdiAfterRound[1] << ", " << gdiAfterRound[2];
}

// Windows sends WM_DPICHANGED with a dpi it can set, the same in both halves of wParam. Any other
// (another program's, or none a system sets) changes nothing: no place, size or font. The range's
// own ends are dpis the window takes.
TEST_F(MainWindow, ADpiNoSystemSetsChangesNothingAndTheRangesEndsAreTaken) {
    const TLook before = LookOf(*form);
    const struct {
        const char* what;
        WPARAM wp;
    } refused[] = {
        {"0", MAKEWPARAM(0, 0)},
        {"one below the range", MAKEWPARAM(vcl::kMinDpi - 1, vcl::kMinDpi - 1)},
        {"one above the range", MAKEWPARAM(vcl::kMaxDpi + 1, vcl::kMaxDpi + 1)},
        {"30,000", MAKEWPARAM(30000, 30000)},
        {"two halves that differ", MAKEWPARAM(192, 120)},
        {"the halves of a dpi the window is not at and one it is", MAKEWPARAM(192, ExpectedDpi())},
    };
    for (const auto& [what, wp] : refused) {
        SCOPED_TRACE(what);
        // A rectangle that is there, which the window would take if it took the dpi.
        RECT suggested{10, 10, 500, 500};
        SendMessageW(form->Handle(), WM_DPICHANGED, wp, reinterpret_cast<LPARAM>(&suggested));
        Pump();
        const TLook after = LookOf(*form);
        EXPECT_TRUE(after == before) << "now " << Describe(after) << ", was " << Describe(before);
    }
    for (const int dpi : {vcl::kMinDpi, vcl::kMaxDpi}) {
        SCOPED_TRACE(dpi);
        SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0);
        EXPECT_EQ(form->Dpi(), dpi);
        EXPECT_EQ(FontHeight(form->Label1->Handle()), -MulDiv(11, dpi, 96));
    }
    SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(ExpectedDpi(), ExpectedDpi()), 0);
    EXPECT_EQ(form->Dpi(), ExpectedDpi());
}

// A WM_DPICHANGED from another thread may be another program's, whose lParam is an address in
// that program: its rectangle is never read, even where one is there that would move and resize
// the window (a thread of this process can send one). The form keeps its place and takes the
// design's size at the dpi.
struct TSentDpiChange {
    HWND form;
    int dpi;
    RECT rect;
};

DWORD WINAPI SendDpiChange(void* parameter) {
    auto& change = *static_cast<TSentDpiChange*>(parameter);
    SendMessageW(change.form, WM_DPICHANGED, MAKEWPARAM(change.dpi, change.dpi),
                 reinterpret_cast<LPARAM>(&change.rect));
    return 0;
}

TEST_F(MainWindow, ADpiChangeFromAnotherThreadReadsNoRectangle) {
    RECT before;
    GetWindowRect(form->Handle(), &before);
    for (const int dpi : {ExpectedDpi(), 120, ExpectedDpi()}) {
        SCOPED_TRACE(dpi);
        TSentDpiChange change{form->Handle(), dpi, {10, 10, 610, 510}};
        HANDLE thread = CreateThread(nullptr, 0, &SendDpiChange, &change, 0, nullptr);
        ASSERT_TRUE(thread);
        EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }))
            << "the sent message was not handled";
        CloseHandle(thread);
        RECT outer;
        GetWindowRect(form->Handle(), &outer);
        EXPECT_EQ(outer.left, before.left) << "the window went where the other thread's rectangle says";
        EXPECT_EQ(outer.top, before.top);
        EXPECT_EQ(outer.right - outer.left, MulDiv(380, dpi, 96));
        EXPECT_EQ(outer.bottom - outer.top, MulDiv(386, dpi, 96));
        EXPECT_EQ(form->Dpi(), dpi);
    }
}

// Where the window goes on its monitor's work area, from its designed top-left (244, 137): where
// it fits, there; otherwise moved the least that makes it fit; larger than the area, at its left
// or top edge. Never centred, never shrunk.
TEST(Placement, TheWholeWindowGoesOnTheWorkArea) {
    const struct {
        const char* what;
        RECT work;
        SIZE size;
        POINT place;
    } cases[] = {
        {"96 dpi on 1024 x 768: as designed", {0, 0, 1024, 768}, {380, 386}, {244, 137}},
        {"fits exactly", {0, 0, 624, 523}, {380, 386}, {244, 137}},
        {"144 dpi on 800 x 600: left and up", {0, 0, 800, 600}, {570, 579}, {230, 21}},
        {"1280 x 720 at 150 %, a 40-pixel taskbar", {0, 0, 1280, 680}, {570, 579}, {244, 101}},
        {"1366 x 768 at 150 %, a 708-pixel work area", {0, 0, 1366, 708}, {570, 579}, {244, 129}},
        {"taller than the work area: at its top", {0, 0, 1024, 500}, {570, 579}, {244, 0}},
        {"wider and taller: at its top left", {0, 0, 500, 400}, {570, 579}, {0, 0}},
        {"a taskbar on the left: right by its width", {300, 0, 1920, 1040}, {380, 386}, {300, 137}},
        {"a taskbar at the top", {0, 150, 1920, 1080}, {380, 386}, {244, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const POINT place = vcl::PlaceOnWorkArea({244, 137}, c.size, c.work);
        EXPECT_EQ(place.x, c.place.x);
        EXPECT_EQ(place.y, c.place.y);
    }
}

// The monitor a new window's placement asks about, as a test gives it: the whole monitor and the
// part of it the taskbar leaves.
RECT fakeMonitor{}, fakeWork{};
BOOL WINAPI FakeMonitorInfo(HMONITOR, LPMONITORINFO info) {
    if (!info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
    info->rcMonitor = fakeMonitor;
    info->rcWork = fakeWork;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

// The window opens on its monitor's work area, not on the whole monitor: with a taskbar at the
// bottom it moves up above it, with one on the left it starts to its right. (Wine's virtual desktop
// has no taskbar and cannot be given one: the monitor's answer is replaced.)
TEST(Placement, TheWindowOpensOnTheWorkAreaItsMonitorReports) {
    SIZE size{};
    {
        TForm1 probe(nullptr);
        RECT outer;
        GetWindowRect(probe.Handle(), &outer);
        size = {outer.right - outer.left, outer.bottom - outer.top};
    }
    const struct {
        const char* what;
        RECT monitor, work;
        POINT place;
    } cases[] = {
        // The monitor is just tall enough for the designed place; the taskbar is not.
        {"a 40-pixel taskbar at the bottom", {0, 0, 1024, 137 + size.cy}, {0, 0, 1024, 137 + size.cy - 40}, {244, 97}},
        // The monitor is a little wider than the window; its work area is narrower.
        {"a 60-pixel taskbar on the left", {0, 0, size.cx + 20, 768}, {60, 0, size.cx + 20, 768}, {60, 137}},
    };
    vcl::SetMonitorInfoQuery(&FakeMonitorInfo);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeMonitor = c.monitor;
        fakeWork = c.work;
        TForm1 form(nullptr);
        RECT outer;
        GetWindowRect(form.Handle(), &outer);
        EXPECT_EQ(outer.left, c.place.x);
        EXPECT_EQ(outer.top, c.place.y);
        EXPECT_EQ(outer.right - outer.left, size.cx) << "the window was shrunk";
        form.OnClose = nullptr;
    }
    vcl::SetMonitorInfoQuery(nullptr);
}

}  // namespace
