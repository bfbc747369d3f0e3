// The window as designed, in-process: its place, size, rectangles, texts, fonts, colours and
// styles, and high contrast.
#include "tests/ui/MainWindow.h"

namespace {

using namespace ui_tests;

TEST_F(MainWindow, RunsAtTheDpiOfItsPrefix) {
    EXPECT_EQ(form->Dpi(), ExpectedDpi());
    EXPECT_EQ(vcl::WindowDpi(form->Handle(), 0), ExpectedDpi());
}

TEST_F(MainWindow, WindowHasItsDesignedPlaceSizeAndLook) {
    RECT outer;
    GetWindowRect(form->Handle(), &outer);
    EXPECT_EQ(outer.left, 244);
    EXPECT_EQ(outer.top, 137);
    EXPECT_EQ(outer.right - outer.left, Scaled(380));
    EXPECT_EQ(outer.bottom - outer.top, Scaled(386));
    EXPECT_EQ(WindowText(form->Handle()), L"Velmora");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(form->Handle(), GWL_STYLE));
    for (DWORD bit : {DWORD{WS_THICKFRAME}, DWORD{WS_SYSMENU}, DWORD{WS_MINIMIZEBOX}, DWORD{WS_MAXIMIZEBOX}})
        EXPECT_TRUE(style & bit) << std::hex << bit;
    EXPECT_NE(SendMessageW(form->Handle(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(form->Handle(), WM_GETICON, ICON_SMALL, 0), 0);
    // The background is the design's white.
    HDC dc = GetDC(form->Handle());
    EXPECT_EQ(GetPixel(dc, Scaled(5), Scaled(5)), RGB(255, 255, 255));
    ReleaseDC(form->Handle(), dc);
}

TEST_F(MainWindow, ControlsHaveTheirDesignedRectanglesAndTexts) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.wnd);
        const RECT rect = ClientRectIn(row.wnd, form->Handle());
        EXPECT_EQ(rect.left, Scaled(row.left));
        EXPECT_EQ(rect.top, Scaled(row.top));
        EXPECT_EQ(WindowText(row.wnd), row.text);
        EXPECT_TRUE(HasItsDesignedSize(row, ExpectedDpi()));
    }
    HWND list = form->FlatListBox1->Handle();
    const wchar_t* disclaimer[] = {L"声明：本软件纯属娱乐，一切后果由使用者自己",
                                   L"承担，与软件设计者无关。但因本软件成就良缘", L"者请速将喜糖寄出。"};
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
        wchar_t item[64] = {};
        ASSERT_LT(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0), 64);
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        EXPECT_STREQ(item, disclaimer[i]);
    }
}

TEST_F(MainWindow, FontsAndColoursAreTheDesigns) {
    struct FontCase {
        const char* name;
        HWND wnd;
        bool bold;
        COLORREF text;
    };
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
    const FontCase cases[] = {
        {"Label1", form->Label1->Handle(), false, windowText},
        {"Label2", form->Label2->Handle(), false, windowText},
        {"Label3", form->Label3->Handle(), true, RGB(0, 0, 0)},
        {"Label4", form->Label4->Handle(), true, RGB(0, 0, 0)},
        {"Label5", form->Label5->Handle(), true, RGB(255, 0, 0)},
        {"Label6", form->Label6->Handle(), true, RGB(255, 0, 0)},
        {"FlatEdit1", form->FlatEdit1->Handle(), false, windowText},
        {"FlatEdit2", form->FlatEdit2->Handle(), false, windowText},
        {"FlatButton1", form->FlatButton1->Handle(), false, RGB(0, 0, 0)},
        {"FlatListBox1", form->FlatListBox1->Handle(), false, windowText},
    };
    SetFocus(nullptr);  // the unfocused faces
    Pump();
    HDC dc = CreateCompatibleDC(nullptr);
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* font = reinterpret_cast<HFONT>(SendMessageW(c.wnd, WM_GETFONT, 0, 0));
        ASSERT_TRUE(font);
        LOGFONTW lf{};
        ASSERT_TRUE(GetObjectW(font, sizeof lf, &lf));
        EXPECT_STREQ(lf.lfFaceName, L"MS Sans Serif");
        EXPECT_EQ(lf.lfHeight, -Scaled(11));
        EXPECT_EQ(lf.lfWeight, c.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut);
        if (c.wnd == form->FlatButton1->Handle()) continue;  // it paints itself
        wchar_t className[16] = {};
        GetClassNameW(c.wnd, className, 16);
        const UINT message = lstrcmpiW(className, L"Edit") == 0      ? WM_CTLCOLOREDIT
                             : lstrcmpiW(className, L"ListBox") == 0 ? WM_CTLCOLORLISTBOX
                                                                     : WM_CTLCOLORSTATIC;
        auto* const brush = reinterpret_cast<HBRUSH>(
            SendMessageW(form->Handle(), message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c.wnd)));
        EXPECT_TRUE(brush);
        EXPECT_EQ(GetTextColor(dc), c.text);
        EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    }
    DeleteDC(dc);
}

TEST_F(MainWindow, StylesKeepTextLiteralAndTheButtonOutOfTheTabOrder) {
    for (auto* label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5, form->Label6}) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(label->Handle(), GWL_STYLE));
        EXPECT_TRUE(style & SS_NOPREFIX);
        EXPECT_EQ(style & SS_TYPEMASK, DWORD{SS_LEFTNOWORDWRAP});
    }
    for (auto* edit : {form->FlatEdit1, form->FlatEdit2}) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(edit->Handle(), GWL_STYLE));
        EXPECT_TRUE(style & WS_TABSTOP);
        EXPECT_TRUE(style & ES_AUTOHSCROLL);
        EXPECT_FALSE(style & (ES_MULTILINE | ES_READONLY));
        EXPECT_GT(SendMessageW(edit->Handle(), EM_GETLIMITTEXT, 0, 0), 32767);
    }
    EXPECT_FALSE(GetWindowLongPtrW(form->FlatButton1->Handle(), GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongPtrW(form->FlatListBox1->Handle(), GWL_STYLE) & WS_TABSTOP);
    EXPECT_NE(SendMessageW(form->FlatButton1->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON, 0);
}

// The seam's answer: whether high contrast is on, as the test says.
bool highContrastForTest = false;
bool HighContrastForTest() noexcept { return highContrastForTest; }

// A high-contrast scheme of system colours unlike any colour of the design, put back afterwards.
class TSystemColors {
public:
    static constexpr int kIndices[] = {COLOR_WINDOW,  COLOR_WINDOWTEXT, COLOR_BTNFACE,
                                       COLOR_BTNTEXT, COLOR_HIGHLIGHT,  COLOR_HIGHLIGHTTEXT};
    TSystemColors() {
        for (int index : kIndices) saved_.push_back(GetSysColor(index));
    }
    ~TSystemColors() { SetSysColors(static_cast<int>(std::size(kIndices)), kIndices, saved_.data()); }
    TSystemColors(const TSystemColors&) = delete;
    TSystemColors& operator=(const TSystemColors&) = delete;
    static void Set(std::initializer_list<COLORREF> colors) {
        SetSysColors(static_cast<int>(std::size(kIndices)), kIndices, std::data(colors));
    }

private:
    std::vector<COLORREF> saved_;
};

// Off, every colour is the design's; on, each is the system's for its role, and the window shows
// it as soon as the system says the mode or its colours changed. Wine cannot switch the mode, so
// the layer's seam answers instead; the colours are the system's, set to a high-contrast scheme.
TEST_F(MainWindow, HighContrastPaintsInTheSystemsColoursAndSwitchesAtOnce) {
    Press(L"张三", L"李四");
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);  // painted, for the picture
    EXPECT_TRUE(testing_support::WriteWindowPng(form->Handle(), L"ui-window-normal.png"));
    TSystemColors restore;
    TSystemColors::Set(
        {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 40), RGB(255, 255, 0), RGB(26, 235, 255), RGB(0, 0, 1)});
    vcl::SetHighContrastQuery(&HighContrastForTest);
    HWND edit1 = form->FlatEdit1->Handle(), edit2 = form->FlatEdit2->Handle(), list = form->FlatListBox1->Handle();
    HWND button = form->FlatButton1->Handle();
    SetFocus(edit1);
    Press(L"张三", L"李四");
    auto pixel = [](HWND wnd, int x, int y, bool frame) {
        HDC dc = frame ? GetWindowDC(wnd) : GetDC(wnd);
        const COLORREF color = GetPixel(dc, x, y);
        ReleaseDC(wnd, dc);
        return color;
    };
    auto ctlColor = [&](UINT msg, HWND wnd, bool text) {
        HDC dc = CreateCompatibleDC(nullptr);
        SendMessageW(form->Handle(), msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(wnd));
        const COLORREF color = text ? GetTextColor(dc) : GetBkColor(dc);
        DeleteDC(dc);
        return color;
    };
    struct Probe {
        const char* what;
        std::function<COLORREF()> read;
        vcl::TColor design;
        int system;
    };
    const COLORREF white = RGB(255, 255, 255);
    const Probe probes[] = {
        {"window", [&] { return pixel(form->Handle(), 5, 5, false); }, white, COLOR_WINDOW},
        {"Label1 text", [&] { return ctlColor(WM_CTLCOLORSTATIC, form->Label1->Handle(), true); }, vcl::clWindowText,
         COLOR_WINDOWTEXT},
        {"Label3 text", [&] { return ctlColor(WM_CTLCOLORSTATIC, form->Label3->Handle(), true); }, RGB(0, 0, 0),
         COLOR_WINDOWTEXT},
        {"Label5 text", [&] { return ctlColor(WM_CTLCOLORSTATIC, form->Label5->Handle(), true); }, RGB(255, 0, 0),
         COLOR_WINDOWTEXT},
        {"Label6 background", [&] { return ctlColor(WM_CTLCOLORSTATIC, form->Label6->Handle(), false); }, white,
         COLOR_WINDOW},
        {"FlatEdit1 face, focused", [&] { return ctlColor(WM_CTLCOLOREDIT, edit1, false); }, RGB(0xF2, 0xF7, 0xFF),
         COLOR_WINDOW},
        {"FlatEdit2 face", [&] { return ctlColor(WM_CTLCOLOREDIT, edit2, false); }, white, COLOR_WINDOW},
        {"FlatEdit1 frame, focused", [&] { return pixel(edit1, 0, 0, true); }, RGB(0x1E, 0x6F, 0xD9), COLOR_HIGHLIGHT},
        {"FlatEdit2 frame", [&] { return pixel(edit2, 0, 0, true); }, RGB(0xA0, 0xA0, 0xA0), COLOR_WINDOWTEXT},
        {"FlatListBox1 frame", [&] { return pixel(list, 0, 0, true); }, RGB(0xA0, 0xA0, 0xA0), COLOR_WINDOWTEXT},
        {"FlatListBox1 text", [&] { return ctlColor(WM_CTLCOLORLISTBOX, list, true); }, vcl::clWindowText,
         COLOR_WINDOWTEXT},
        {"FlatButton1 face", [&] { return pixel(button, 3, 3, false); }, RGB(0xEE, 0xEE, 0xEE), COLOR_BTNFACE},
        {"FlatButton1 frame", [&] { return pixel(button, 0, 0, false); }, RGB(0xA0, 0xA0, 0xA0), COLOR_WINDOWTEXT},
    };
    auto check = [&](bool on) {
        // Only what the message itself invalidated is painted here.
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        for (const Probe& probe : probes) {
            const COLORREF expected = on ? GetSysColor(probe.system) : vcl::ColorToRGB(probe.design);
            EXPECT_EQ(probe.read(), expected) << probe.what << (on ? ", high contrast" : ", normal");
        }
    };
    for (bool on : {false, true}) {
        highContrastForTest = on;
        SendMessageW(form->Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
        check(on);
    }
    EXPECT_TRUE(testing_support::WriteWindowPng(form->Handle(), L"ui-window-high-contrast.png"));
    // Another scheme while the mode is on: the system broadcasts WM_SYSCOLORCHANGE.
    TSystemColors::Set(
        {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(55, 0, 110), RGB(255, 255, 254)});
    SendMessageW(form->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    check(true);
    // Off again: the design's colours exactly.
    highContrastForTest = false;
    SendMessageW(form->Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    check(false);
    vcl::SetHighContrastQuery(nullptr);
}

}  // namespace
