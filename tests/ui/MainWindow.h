#pragma once
// What the in-process window tests share: pumping messages, reading windows back, the dpi a
// set-up expects, and the fixture that shows the main window, with its design's rectangles.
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

namespace ui_tests {

inline void Pump(DWORD milliseconds = 0) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            vcl::ProcessMessage(msg);  // as the program's loop does
        }
        if (milliseconds) Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

inline std::wstring WindowText(HWND wnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(wnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(wnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// Quiet periods widen by VELMORA_WAIT_FACTOR, as the end-to-end driver's do.
inline DWORD WaitBudget(DWORD milliseconds) {
    const char* factor = std::getenv("VELMORA_WAIT_FACTOR");
    return milliseconds * static_cast<DWORD>(factor ? std::max(1, std::atoi(factor)) : 1);
}

// Pumps until `done` holds or the (scaled) time is up.
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 5000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > WaitBudget(milliseconds)) return false;
        Pump(10);
    }
    return true;
}

inline int ExpectedDpi() {
    const char* value = std::getenv("VELMORA_EXPECT_DPI");
    return value ? std::atoi(value) : 96;
}

inline int Scaled(int design) { return MulDiv(design, ExpectedDpi(), 96); }

inline RECT ClientRectIn(HWND child, HWND parent) {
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

// A control's size at the dpi: an auto-sized label's is its caption's extent in its own font,
// every other the design's, scaled.
inline ::testing::AssertionResult HasItsDesignedSize(const Row& row, int dpi) {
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

// What a label shows on the screen now, as its pixels.
inline std::vector<COLORREF> Shown(HWND label) {
    RECT client;
    GetClientRect(label, &client);
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(label);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(label, dc);
    return pixels;
}

// What a dpi change would touch: the window's place and size, every control's rectangle and font,
// the icons and the dpi. A change that fails or is refused leaves all of it as it was.
struct TLook {
    int dpi;
    std::vector<RECT> rects;
    std::vector<LRESULT> fonts;
    LRESULT bigIcon, smallIcon;
    bool operator==(const TLook& other) const {
        auto same = [](const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; };
        return dpi == other.dpi &&
               std::equal(rects.begin(), rects.end(), other.rects.begin(), other.rects.end(), same) &&
               fonts == other.fonts && bigIcon == other.bigIcon && smallIcon == other.smallIcon;
    }
};

inline TLook LookOf(const TForm1& form) {
    TLook look{form.Dpi(),
               {},
               {},
               SendMessageW(form.Handle(), WM_GETICON, ICON_BIG, 0),
               SendMessageW(form.Handle(), WM_GETICON, ICON_SMALL, 0)};
    RECT rect;
    GetWindowRect(form.Handle(), &rect);
    look.rects.push_back(rect);
    for (HWND child = GetWindow(form.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        GetWindowRect(child, &rect);
        look.rects.push_back(rect);
        look.fonts.push_back(SendMessageW(child, WM_GETFONT, 0, 0));
    }
    return look;
}

inline std::string Describe(const TLook& look) {
    const RECT& outer = look.rects.front();
    return std::to_string(look.dpi) + " dpi, at " + std::to_string(outer.left) + "," + std::to_string(outer.top) +
           ", " + std::to_string(outer.right - outer.left) + "x" + std::to_string(outer.bottom - outer.top);
}

// The height of the font a window draws with.
inline LONG FontHeight(HWND wnd) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(wnd, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf.lfHeight;
}

}  // namespace ui_tests
