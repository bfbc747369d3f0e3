// The main window in-process, driven by messages: layout, texts, fonts, colours, tab order,
// presses, closing, the application window, DPI and GDI lifetime.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/Compat.h"
#include "tests/common/GdiObjects.h"
#include "tests/common/Screenshot.h"
#include "ui/Unit1.h"
#include "vcl/Screen.h"

namespace {

void Pump(DWORD milliseconds = 0) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
            if (root && IsDialogMessageW(root, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (milliseconds) Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

std::wstring WindowText(HWND wnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(wnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(wnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// Quiet periods widen by VELMORA_WAIT_FACTOR, as the end-to-end driver's do.
DWORD WaitBudget(DWORD milliseconds) {
    const char* factor = std::getenv("VELMORA_WAIT_FACTOR");
    return milliseconds * static_cast<DWORD>(factor ? std::max(1, std::atoi(factor)) : 1);
}

// Pumps until `done` holds or the (scaled) time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 5000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > WaitBudget(milliseconds)) return false;
        Pump(10);
    }
    return true;
}

int ExpectedDpi() {
    const char* value = std::getenv("VELMORA_EXPECT_DPI");
    return value ? std::atoi(value) : 96;
}

int Scaled(int design) { return MulDiv(design, ExpectedDpi(), 96); }

RECT ClientRectIn(HWND child, HWND parent) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

struct Row {
    const char* name;
    HWND wnd;
    int left, top, width, height;
    std::wstring text;
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(nullptr);
        form->Show();
        SetForegroundWindow(form->Handle());
        ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle() && GetFocus(); }))
            << "the window did not become active with the focus in it";
    }
    void TearDown() override {
        form.reset();
        Pump();
    }
    std::vector<Row> Rows() const {
        return {
            {"Label1", form->Label1->Handle(), 24, 24, 98, 13, L"输入您的姓名："},
            {"Label2", form->Label2->Handle(), 24, 72, 98, 13, L"您爱人的姓名："},
            {"Label3", form->Label3->Handle(), 24, 184, 66, 13, L"双方姓名："},
            {"Label4", form->Label4->Handle(), 24, 232, 66, 13, L"关系揭秘："},
            {"Label5", form->Label5->Handle(), 112, 184, 177, 13, L""},
            {"Label6", form->Label6->Handle(), 112, 232, 177, 13, L""},
            {"FlatEdit1", form->FlatEdit1->Handle(), 128, 24, 121, 19, L""},
            {"FlatEdit2", form->FlatEdit2->Handle(), 128, 72, 121, 19, L""},
            {"FlatButton1", form->FlatButton1->Handle(), 128, 120, 113, 25, L"开始测试"},
            {"FlatListBox1", form->FlatListBox1->Handle(), 24, 280, 305, 61, L""},
        };
    }
    void Press(const std::wstring& name1, const std::wstring& name2) {
        SetWindowTextW(form->FlatEdit1->Handle(), name1.c_str());
        SetWindowTextW(form->FlatEdit2->Handle(), name2.c_str());
        SendMessageW(form->FlatButton1->Handle(), BM_CLICK, 0, 0);
    }
    std::unique_ptr<TForm1> form;
};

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

// A control's size at the dpi: an auto-sized label's is its caption's extent in its own font,
// every other the design's, scaled.
::testing::AssertionResult HasItsDesignedSize(const Row& row, int dpi) {
    const RECT rect = ClientRectIn(row.wnd, GetParent(row.wnd));
    SIZE size{MulDiv(row.width, dpi, 96), MulDiv(row.height, dpi, 96)};
    if (std::string(row.name).starts_with("Label") && !row.text.empty()) {
        HDC dc = GetDC(row.wnd);
        HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(row.wnd, WM_GETFONT, 0, 0)));
        GetTextExtentPoint32W(dc, row.text.c_str(), static_cast<int>(row.text.size()), &size);
        SelectObject(dc, previous);
        ReleaseDC(row.wnd, dc);
    }
    if (rect.right - rect.left == size.cx && rect.bottom - rect.top == size.cy) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << row.name << " is " << rect.right - rect.left << "x"
                                         << rect.bottom - rect.top << ", not " << size.cx << "x" << size.cy;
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

// A word-break procedure is a function the edit calls: set from another thread (of another
// program, as far as the edit can tell) or by a posted message it is refused; the program's own
// code may still set one by a call.
int CALLBACK BreakNowhere(LPWSTR, int, int, int) { return 0; }

DWORD WINAPI SetBreakProcedure(void* edit) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(static_cast<HWND>(edit), EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&BreakNowhere),
                        SMTO_NORMAL, 5000, &result);
    return 0;
}

TEST_F(MainWindow, OnlyTheProgramItselfSetsAWordBreakProcedure) {
    for (HWND edit : {form->FlatEdit1->Handle(), form->FlatEdit2->Handle()}) {
        HANDLE thread = CreateThread(nullptr, 0, &SetBreakProcedure, edit, 0, nullptr);
        ASSERT_TRUE(thread);
        EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
        CloseHandle(thread);
        EXPECT_EQ(SendMessageW(edit, EM_GETWORDBREAKPROC, 0, 0), 0) << "set from another thread";
        PostMessageW(edit, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&BreakNowhere));
        Pump();
        EXPECT_EQ(SendMessageW(edit, EM_GETWORDBREAKPROC, 0, 0), 0) << "set by a posted message";
        SendMessageW(edit, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&BreakNowhere));
        EXPECT_EQ(SendMessageW(edit, EM_GETWORDBREAKPROC, 0, 0), reinterpret_cast<LRESULT>(&BreakNowhere));
    }
}

// No default button and no cancel button: Enter and Esc, as the message loop hands them to the
// dialog manager from either field, press nothing, close nothing and leave the focus where it is.
TEST_F(MainWindow, EnterAndEscInAFieldPressNothing) {
    bool closed = false;
    form->OnClose = [&](vcl::TObject&, vcl::TCloseAction&) { closed = true; };
    for (HWND field : {form->FlatEdit1->Handle(), form->FlatEdit2->Handle()}) {
        SetFocus(field);
        for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
            for (const UINT message : {UINT{WM_KEYDOWN}, UINT{WM_CHAR}, UINT{WM_KEYUP}}) {
                MSG msg{field,
                        message,
                        message == WM_CHAR ? (key == VK_RETURN ? WPARAM{L'\r'} : WPARAM{0x1B}) : key,
                        message == WM_KEYUP ? LPARAM{static_cast<LONG>(0xC01C0001)} : LPARAM{0x001C0001},
                        0,
                        {}};
                if (!IsDialogMessageW(form->Handle(), &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            Pump();
            EXPECT_EQ(WindowText(form->Label5->Handle()), L"") << "Enter or Esc pressed the button";
            EXPECT_FALSE(closed) << "Enter or Esc closed the window";
            EXPECT_EQ(GetFocus(), field);
        }
    }
    form->OnClose = nullptr;
}

// Screen readers name a field by the label just before it in Z order, and know a window of the
// system's button class as a push button; the dialog manager cannot make it the default one.
TEST_F(MainWindow, EachFieldFollowsItsCaptionAndTheButtonIsTheSystems) {
    EXPECT_EQ(GetWindow(form->FlatEdit1->Handle(), GW_HWNDPREV), form->Label1->Handle());
    EXPECT_EQ(GetWindow(form->FlatEdit2->Handle(), GW_HWNDPREV), form->Label2->Handle());
    HWND button = form->FlatButton1->Handle();
    wchar_t className[16] = {};
    GetClassNameW(button, className, 16);
    EXPECT_EQ(lstrcmpiW(className, L"Button"), 0) << Utf8(className);
    SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(MainWindow, FocusStartsInTheFirstFieldAndTabCyclesTheTwoFields) {
    HWND edit1 = form->FlatEdit1->Handle(), edit2 = form->FlatEdit2->Handle();
    EXPECT_EQ(GetFocus(), edit1);
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), edit1, FALSE), edit2);
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), edit2, FALSE), edit1);
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), edit1, TRUE), edit2);
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), edit2, TRUE), edit1);
    // Tab as the message loop hands it to the dialog manager.
    for (HWND expected : {edit2, edit1, edit2}) {
        MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001, 0, {}};
        EXPECT_TRUE(IsDialogMessageW(form->Handle(), &msg));
        EXPECT_EQ(GetFocus(), expected);
    }
    // A click on the button leaves the focus where it was.
    HWND before = GetFocus();
    SendMessageW(form->FlatButton1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(form->FlatButton1->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(GetFocus(), before);
    EXPECT_FALSE(WindowText(form->Label6->Handle()).empty()) << "the click pressed the button";
}

// Away and back: another window takes the activation, and the focus comes back to the field it
// was in, here the second, not to the first, where it goes when none had it yet.
TEST_F(MainWindow, TheFocusComesBackToTheFieldItWasIn) {
    HWND edit2 = form->FlatEdit2->Handle();
    SetFocus(edit2);
    HWND other = CreateWindowExW(0, L"STATIC", L"another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(other);
    SetForegroundWindow(other);
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == other; })) << "the other window did not become active";
    SetForegroundWindow(form->Handle());
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == edit2; })) << "the focus did not come back to FlatEdit2";
    DestroyWindow(other);
}

// A click is a press and a release over the button; losing the capture in between (activation
// settling) does not cancel it, releasing elsewhere does.
TEST_F(MainWindow, TheButtonClicksOnReleaseOverItOnly) {
    HWND button = form->FlatButton1->Handle(), label5 = form->Label5->Handle();
    RECT client;
    GetClientRect(button, &client);
    const LPARAM inside = MAKELPARAM(client.right / 2, client.bottom / 2);
    const LPARAM outside = MAKELPARAM(client.right + 40, client.bottom + 40);
    struct Case {
        const char* what;
        UINT press;
        bool loseCapture;
        LPARAM release;
        bool clicks;
    };
    const Case cases[] = {
        {"press and release over it", WM_LBUTTONDOWN, false, inside, true},
        {"the second press of a double click", WM_LBUTTONDBLCLK, false, inside, true},
        {"capture lost, released over it", WM_LBUTTONDOWN, true, inside, true},
        {"released elsewhere", WM_LBUTTONDOWN, false, outside, false},
    };
    HWND focus = GetFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowTextW(label5, L"");
        SendMessageW(button, c.press, MK_LBUTTON, inside);
        if (c.loseCapture) ReleaseCapture();
        SendMessageW(button, WM_LBUTTONUP, 0, c.release);
        EXPECT_EQ(WindowText(label5), c.clicks ? L"--" : L"");
        EXPECT_NE(GetCapture(), button);
        EXPECT_EQ(GetFocus(), focus) << "the button never takes the focus";
    }
}

TEST_F(MainWindow, APressShowsThePairLineAndAVerdict) {
    struct Case {
        std::wstring name1, name2;
    };
    const Case cases[] = {
        {L"", L""},
        {L"张三", L"李四"},
        {L"  a b ", L" c "},
        {L"Tom & Jerry", L"&&"},
        {L"&x", L"y&"},
        {L"\U00020BB7\U0001F496", L"\xD800"},             // outside the BMP, and a lone surrogate
        {L"\u05E9\u05DC\u05D5\u05DD", L"e\u0301\u0301"},  // right to left; combining marks
        {L"\x01\x1B\x7F", L"\t"},
        {std::wstring(100000, L'\u7231'), L"B"},
    };
    const RECT label5 = ClientRectIn(form->Label5->Handle(), form->Handle());
    const RECT label6 = ClientRectIn(form->Label6->Handle(), form->Handle());
    for (const Case& c : cases) {
        Press(c.name1, c.name2);
        const std::wstring stored1 = WindowText(form->FlatEdit1->Handle());
        const std::wstring stored2 = WindowText(form->FlatEdit2->Handle());
        EXPECT_EQ(stored1, c.name1);
        EXPECT_EQ(stored2, c.name2);
        std::wstring expected = stored1;
        expected.append(L"--").append(stored2);
        EXPECT_EQ(WindowText(form->Label5->Handle()), expected);
        const std::wstring verdict = WindowText(form->Label6->Handle());
        EXPECT_NE(std::find(compat::Verdicts.texts.begin(), compat::Verdicts.texts.end(), verdict),
                  compat::Verdicts.texts.end());
        const RECT now5 = ClientRectIn(form->Label5->Handle(), form->Handle());
        const RECT now6 = ClientRectIn(form->Label6->Handle(), form->Handle());
        EXPECT_TRUE(EqualRect(&now5, &label5) && EqualRect(&now6, &label6)) << "the result labels never grow";
    }
}

// A result line draws what fits of its text, however long the text and however much of its start
// takes no room, and still hands out all of it.
TEST_F(MainWindow, AResultLineDrawsWhatFitsAndHandsOutAllOfIt) {
    const std::wstring invisible(150, L'\u200B');  // zero-width spaces (a pixel each here)
    // Short texts are the STATIC's own, a long one the label's; short again after it.
    const std::wstring cases[] = {L"张三", invisible + L"张三", std::wstring(1000000, L'\u7231'), L"李"};
    HWND label5 = form->Label5->Handle();
    for (const std::wstring& name : cases) {
        SCOPED_TRACE(name.size());
        Press(name, L"");
        EXPECT_EQ(WindowText(label5), name + L"--");
        RedrawWindow(label5, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT client;
        GetClientRect(label5, &client);
        HDC dc = GetDC(label5);
        int inked = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) inked += GetPixel(dc, x, y) != RGB(255, 255, 255);
        ReleaseDC(label5, dc);
        EXPECT_GT(inked, 20) << "the line shows nothing";
    }
}

// What a label shows on the screen now, as its pixels.
std::vector<COLORREF> Shown(HWND label) {
    RECT client;
    GetClientRect(label, &client);
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(label);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(label, dc);
    return pixels;
}

// After each press both result lines show their new text by their own repaint: the test only lets
// the window take its messages, and never redraws anything itself. Short texts are the STATIC's,
// long ones the label's, and each follows the other.
TEST_F(MainWindow, AfterAPressTheResultLinesRepaintThemselves) {
    const std::wstring cases[] = {L"张三", std::wstring(5000, L'\u7231'), std::wstring(5000, L'\u60C5'), L"李",
                                  L"张三"};
    HWND label5 = form->Label5->Handle(), label6 = form->Label6->Handle();
    std::vector<COLORREF> pairBefore = Shown(label5), verdictBefore = Shown(label6);
    std::wstring verdictTextBefore = WindowText(label6);
    for (const std::wstring& name : cases) {
        SCOPED_TRACE(name.size());
        Press(name, L"");
        ASSERT_TRUE(PumpUntil(
            [&] { return !GetUpdateRect(label5, nullptr, FALSE) && !GetUpdateRect(label6, nullptr, FALSE); }));
        Pump();
        const std::vector<COLORREF> pair = Shown(label5), verdict = Shown(label6);
        EXPECT_NE(pair, pairBefore) << "the pair line still shows what it showed before the press";
        const std::wstring verdictText = WindowText(label6);
        EXPECT_EQ(verdict != verdictBefore, verdictText != verdictTextBefore)
            << "the verdict line shows other pixels than its text says";
        pairBefore = pair;
        verdictBefore = verdict;
        verdictTextBefore = verdictText;
    }
}

TEST_F(MainWindow, NameFieldsTakeMoreThanTheEditDefaultLimitWhenTyped) {
    // EM_REPLACESEL is the path of typing and pasting, and it honours the limit (WM_SETTEXT does not).
    const std::wstring longName(100000, L'\u5F20');
    SendMessageW(form->FlatEdit1->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(longName.c_str()));
    EXPECT_EQ(GetWindowTextLengthW(form->FlatEdit1->Handle()), 100000);
}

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

// The verdict line is a live region, and only it: the first press sets its LiveSetting (what that
// returns here is printed: Wine has no UI Automation) and raises its event, and the press works.
TEST_F(MainWindow, TheVerdictIsALiveRegion) {
    EXPECT_TRUE(form->Label6->LiveRegion());
    for (const vcl::TLabel* label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5})
        EXPECT_FALSE(label->LiveRegion());
    EXPECT_EQ(form->Label6->LiveSettingResult(), S_FALSE) << "set before any press";
    Press(L"张三", L"李四");
    EXPECT_EQ(WindowText(form->Label5->Handle()), L"张三--李四");
    const HRESULT result = form->Label6->LiveSettingResult();
    EXPECT_NE(result, S_FALSE) << "not set on the first press";
    std::printf("IAccPropServices::SetHwndProp(Label6, LiveSetting, Polite) returned 0x%08lx\n",
                static_cast<unsigned long>(result));
}

// The characters of `text` that the window's font cannot draw, and the realised face.
struct TRealised {
    std::wstring missing, face, asked;
    TEXTMETRICW metrics{};
};
TRealised Realised(HWND wnd, const std::wstring& text) {
    TRealised realised;
    HDC dc = GetDC(wnd);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(wnd, WM_GETFONT, 0, 0)));
    std::vector<WORD> indices(text.size());
    if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), indices.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        realised.missing = text;
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] == 0xFFFF) realised.missing += text[i];
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    realised.face = face;
    GetTextMetricsW(dc, &realised.metrics);
    LOGFONTW asked{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof asked, &asked);
    realised.asked = asked.lfFaceName;
    SelectObject(dc, previous);
    ReleaseDC(wnd, dc);
    return realised;
}

// Whatever the locale and the installed fonts, each control's font draws every character the
// control shows, at the design's 11-pixel character height (scaled) and weight.
using MainWindowFonts = MainWindow;
TEST_F(MainWindowFonts, EveryControlDrawsEveryCharacterItShowsAtTheDesignsSizeAtEveryDpi) {
    const std::wstring name1 = L"梁山伯", name2 = L"祝英台";
    Press(name1, name2);
    std::wstring verdicts;
    for (std::wstring_view verdict : compat::Verdicts.texts) verdicts += verdict;
    struct Shown {
        const char* name;
        HWND wnd;
        std::wstring text;
        bool bold;
    };
    const Shown shown[] = {
        {"Label1", form->Label1->Handle(), L"输入您的姓名：", false},
        {"Label2", form->Label2->Handle(), L"您爱人的姓名：", false},
        {"Label3", form->Label3->Handle(), L"双方姓名：", true},
        {"Label4", form->Label4->Handle(), L"关系揭秘：", true},
        {"Label5", form->Label5->Handle(), name1 + L"--" + name2, true},
        {"Label6", form->Label6->Handle(), verdicts, true},
        {"FlatEdit1", form->FlatEdit1->Handle(), name1, false},
        {"FlatEdit2", form->FlatEdit2->Handle(), name2, false},
        {"FlatButton1", form->FlatButton1->Handle(), L"开始测试", false},
        {"FlatListBox1", form->FlatListBox1->Handle(),
         L"声明：本软件纯属娱乐，一切后果由使用者自己承担，与软件设计者无关。但因本软件成就良缘者请速将喜糖寄出。",
         false},
    };
    const char* setup = std::getenv("VELMORA_WINE_SETUP");
    for (int dpi : {ExpectedDpi(), 144, 192, ExpectedDpi()}) {
        SCOPED_TRACE(dpi);
        if (dpi != form->Dpi()) {
            RECT suggested{100, 50, 100 + MulDiv(380, dpi, 96), 50 + MulDiv(386, dpi, 96)};
            SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        }
        for (const Shown& control : shown) {
            SCOPED_TRACE(control.name);
            const TRealised realised = Realised(control.wnd, control.text);
            EXPECT_TRUE(realised.missing.empty())
                << "no glyph for \"" << Utf8(realised.missing) << "\" in " << Utf8(realised.face);
            // GetGlyphIndicesW misreports for a raster face, which holds one single-byte code page:
            // the face must be an outline one, or its character set a Chinese one.
            const BYTE charset = realised.metrics.tmCharSet;
            EXPECT_TRUE((realised.metrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR)) ||
                        charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET)
                << Utf8(realised.face) << " is a raster face of character set " << int{charset};
            EXPECT_EQ(realised.metrics.tmHeight - realised.metrics.tmInternalLeading, MulDiv(11, dpi, 96));
            if (control.bold)
                EXPECT_GE(realised.metrics.tmWeight, FW_BOLD);
            else
                EXPECT_LT(realised.metrics.tmWeight, FW_SEMIBOLD);
            if (control.wnd == form->Label1->Handle() || control.wnd == form->Label3->Handle())
                std::printf("%s, %d dpi: %s asks for \"%s\", realised as \"%s\"\n", setup ? setup : "?", dpi,
                            control.name, Utf8(realised.asked).c_str(), Utf8(realised.face).c_str());
        }
    }
}

std::size_t MissingGlyphs(HDC dc, HFONT font, const std::wstring& text) {
    HGDIOBJ previous = SelectObject(dc, font);
    std::vector<WORD> indices(text.size());
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), indices.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    return static_cast<std::size_t>(std::count(indices.begin(), indices.end(), WORD{0xFFFF}));
}

// The design's request stands wherever its face has the glyphs; elsewhere the font that comes
// back has them, with the design's height and weight.
TEST(FontMapper, KeepsTheRequestWhereItsFaceHasTheGlyphsAndOtherwiseFindsAFaceThatHas) {
    const vcl::TFont design{L"MS Sans Serif", -11, vcl::fsBold, vcl::clRed, DEFAULT_CHARSET};
    HDC dc = CreateCompatibleDC(nullptr);
    // The last: only the title-bar glyph font (Marlett, in every test prefix) has it, so it is
    // found by looking through every installed face.
    for (const std::wstring glyphs : {L"Tom--Jerry", L"关系揭秘：梁山伯--祝英台", L"\xF072"}) {
        SCOPED_TRACE(Utf8(glyphs));
        const vcl::TFontHandle asDesigned(CreateFontW(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                                      DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif"));
        const bool designHasThem = MissingGlyphs(dc, asDesigned.get(), glyphs) == 0;
        vcl::TFontMapper mapper;
        mapper.SetGlyphs(glyphs);
        HFONT font = mapper.Font(design, 96);
        ASSERT_TRUE(font);
        EXPECT_EQ(mapper.Font(design, 96), font) << "one font per distinct request";
        EXPECT_EQ(MissingGlyphs(dc, font, glyphs), 0u);
        LOGFONTW asked{};
        GetObjectW(font, sizeof asked, &asked);
        EXPECT_EQ(asked.lfHeight, -11);
        EXPECT_EQ(asked.lfWeight, FW_BOLD);
        EXPECT_EQ(std::wstring(asked.lfFaceName) == L"MS Sans Serif" && asked.lfCharSet == DEFAULT_CHARSET,
                  designHasThem)
            << "face " << Utf8(asked.lfFaceName);
        if (glyphs == L"\xF072") {
            EXPECT_STREQ(asked.lfFaceName, L"Marlett");
        }
    }
    DeleteDC(dc);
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

TEST_F(MainWindow, PressesAndPaintsCreateNoGdiObjects) {
    const HANDLE self = GetCurrentProcess();
    ASSERT_GT(testing_support::CountGdiObjects(self), 0);
    auto batch = [&](int presses) {
        for (int i = 0; i < presses; ++i) {
            Press(L"张三&", L"李四");
            RedrawWindow(form->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            SetFocus(i % 2 ? form->FlatEdit1->Handle() : form->FlatEdit2->Handle());
            Pump();
        }
        return testing_support::CountGdiObjects(self);
    };
    batch(20);  // warm-up: the first paints leave cached DCs and bitmaps
    const long first = batch(200);
    const long second = batch(200);
    std::printf("live GDI objects after 220 presses: %ld, after 420: %ld\n", first, second);
    EXPECT_LE(std::labs(second - first), 3);
}

TEST(MainWindowLifetime, DestroyingTheFormReleasesItsFonts) {
    std::vector<HGDIOBJ> fonts;
    {
        TForm1 form(nullptr);
        for (vcl::TWinControl* control : std::initializer_list<vcl::TWinControl*>{
                 &form, form.Label1, form.Label3, form.Label4, form.Label5, form.Label6, form.FlatEdit1}) {
            fonts.push_back(control->FontHandle());
        }
        for (HGDIOBJ font : fonts) ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    }
    for (HGDIOBJ font : fonts) EXPECT_EQ(GetObjectType(font), 0u) << font;
}

// Closed from outside, the window takes the controls' windows with it, subclassed or not: none
// keeps a handle that a later window could be given.
TEST(MainWindowLifetime, WhenTheFormsWindowGoesNoControlKeepsItsHandle) {
    TForm1 form(nullptr);
    form.Label5->SetCaption(std::wstring(10000, L'x'));  // the label's own handling from now on
    std::vector<vcl::TWinControl*> controls;
    for (std::size_t i = 0; i < form.ComponentCount(); ++i) controls.push_back(form.Component(i).AsWinControl());
    ASSERT_EQ(controls.size(), 10u);
    for (vcl::TWinControl* control : controls) ASSERT_TRUE(control && IsWindow(control->Handle()));
    DestroyWindow(form.Handle());
    EXPECT_EQ(form.Handle(), nullptr);
    for (vcl::TWinControl* control : controls) EXPECT_EQ(control->Handle(), nullptr) << control->Text().size();
}

std::vector<std::string> BrowserLog() {
    std::vector<std::string> lines;
    if (const char* path = std::getenv("VELMORA_BROWSER_LOG")) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);  // the address is ASCII
    return out;
}

// Waits for the recording browser to log `count` lines, then a little longer to see no more.
std::vector<std::string> WaitForBrowserLog(std::size_t count) {
    PumpUntil([&] { return BrowserLog().size() >= count; }, 30000);
    Pump(WaitBudget(1500));
    return BrowserLog();
}

TEST(Application, ClosingStraightAfterStartOpensTheExitPageOnceAndEnds) {
    ASSERT_NE(std::getenv("VELMORA_BROWSER_LOG"), nullptr)
        << "needs the recording browser of the Wine test environment";
    const std::size_t before = BrowserLog().size();
    {
        vcl::TApplication application;
        application.Initialize();
        TForm1* main = nullptr;
        application.CreateForm(main);
        ASSERT_EQ(application.MainForm(), main);
        HWND appWindow = application.Handle();
        // Its caption is not the exe's name: an application window carries the taskbar button with
        // that name, and owns the form.
        EXPECT_EQ(WindowText(appWindow), L"ui_tests");
        EXPECT_EQ(GetWindow(main->Handle(), GW_OWNER), appWindow);
        for (WPARAM size : {WPARAM{ICON_BIG}, WPARAM{ICON_SMALL}}) {  // the taskbar's, Alt+Tab's: the form's
            const LRESULT icon = SendMessageW(appWindow, WM_GETICON, size, 0);
            EXPECT_NE(icon, 0);
            EXPECT_EQ(icon, SendMessageW(main->Handle(), WM_GETICON, size, 0));
        }
        PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
        PostMessageW(main->Handle(), WM_CLOSE, 0, 0);  // a second request in flight changes nothing
        application.Run();
        EXPECT_EQ(application.ComponentCount(), 0u) << "the form is destroyed after the loop";
        EXPECT_TRUE(application.Terminated());
    }
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    const auto log = WaitForBrowserLog(before + 1);
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back(), Narrow(ExitPageUrl));
    EXPECT_EQ(Narrow(ExitPageUrl), std::string("http://") + VELMORA_EXIT_HOST + "/suanming/qinglv/index.asp?tavu");
}

// Minimised with its minimise box, the form leaves the screen for the taskbar button; restored from
// the button, it comes back. The button is an application window's, which owns the form, where the
// form's caption is not the exe's name ("ui_tests" here); where it is, the form carries the button
// itself and no application window is made.
TEST(Application, MinimiseAndRestoreGoThroughTheTaskbarButton) {
    static constexpr vcl::TFormDesign kTitled = {
        .Left = 100,
        .Top = 100,
        .Width = 200,
        .Height = 150,
        .Caption = L"ui_tests",  // this test exe's name
        .Color = vcl::clWhite,
        .Font = {L"MS Sans Serif", -11, 0, vcl::clWindowText, DEFAULT_CHARSET},
        .Icon = L"MAINICON",
        .PixelsPerInch = 96,
        .TextHeight = 13,
    };
    struct TTitledForm : vcl::TForm {
        explicit TTitledForm(vcl::TComponent* owner) : TForm(owner, kTitled) {}
    };
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled ? "captioned with the exe's name" : "as designed");
        vcl::TApplication application;
        application.Initialize();
        vcl::TForm* main = nullptr;
        if (titled) {
            TTitledForm* form = nullptr;
            application.CreateForm(form);
            main = form;
        } else {
            TForm1* form = nullptr;
            application.CreateForm(form);
            if (form) form->OnClose = nullptr;  // no exit page from this test
            main = form;
        }
        ASSERT_TRUE(main);
        EXPECT_EQ(application.Handle() == nullptr, titled);
        HWND taskbar = titled ? main->Handle() : application.Handle();
        EXPECT_EQ(GetWindow(main->Handle(), GW_OWNER), titled ? nullptr : taskbar);
        EXPECT_NE(SendMessageW(taskbar, WM_GETICON, ICON_BIG, 0), 0);
        if (!titled) ShowWindow(taskbar, SW_SHOWNA);
        main->Show();
        Pump();
        SendMessageW(main->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(PumpUntil([&] { return IsIconic(taskbar) && (titled || !IsWindowVisible(main->Handle())); }))
            << "not down to the taskbar button";
        SendMessageW(taskbar, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main->Handle()) && !IsIconic(main->Handle()); }))
            << "not back from the taskbar button";
        EXPECT_FALSE(IsIconic(taskbar));
    }
}

// Per-monitor aware, as the manifest asks. Wine 8 makes every process per-monitor v1 whatever it
// asks; Wine 10 (the set-ups tools/wine10 runs, which say so in VELMORA_WINE10), like Windows 10,
// gives the manifest's per-monitor v2.
TEST(Resources, TheProgramRunsPerMonitorAware) {
    const DPI_AWARENESS_CONTEXT context = GetThreadDpiAwarenessContext();
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(context), DPI_AWARENESS_PER_MONITOR_AWARE);
    if (std::getenv("VELMORA_WINE10")) {
        EXPECT_TRUE(AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    }
}

// The manifest as the running program sees it. (The icon and the manifest in the exe itself are
// tests/pe/check-exe's.)
TEST(Resources, ManifestAsksForPerMonitorV2WithFallbacks) {
    wchar_t value[128] = {};
    SIZE_T written = 0;
    ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                     L"dpiAwareness", value, 128, &written));
    EXPECT_STREQ(value, L"PerMonitorV2, PerMonitor");
    ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware",
                                     value, 128, &written));
    EXPECT_STREQ(value, L"true/pm");
    // Common Controls 6 comes from the side-by-side store, not system32.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
    std::wstring lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
    EXPECT_NE(lower.find(L"winsxs"), std::wstring::npos);
}

}  // namespace
