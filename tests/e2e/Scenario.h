#pragma once
// What the scenarios share: waiting for a window's text and the focus, a test as a person does it,
// a clean close, a renamed copy of the exe, and the fixture every scenario runs in.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <oleacc.h>

#include "compat/Compat.h"
#include "tests/common/MessageBoxes.h"
#include "tests/common/Screenshot.h"
#include "tests/e2e/Driver.h"

namespace e2e {

inline bool IsVerdict(const std::wstring& text) {
    return std::find(compat::Verdicts.texts.begin(), compat::Verdicts.texts.end(), text) !=
           compat::Verdicts.texts.end();
}

// Waits for a window's text to satisfy `want`; on failure the message says what it was.
inline ::testing::AssertionResult TextBecomes(HWND wnd, const std::function<bool(const std::wstring&)>& want,
                                              DWORD milliseconds = 10000) {
    std::string seen;
    if (WaitUntil([&] { return want(WindowText(wnd)); }, milliseconds,
                  [&] { return Utf8(WindowText(wnd).substr(0, 80)); }, seen))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the text stayed \"" << seen << "\"";
}

inline ::testing::AssertionResult TextIs(HWND wnd, const std::wstring& expected, DWORD milliseconds = 10000) {
    return TextBecomes(
               wnd, [&](const std::wstring& text) { return text == expected; }, milliseconds)
           << " instead of \"" << Utf8(expected.substr(0, 80)) << "\"";
}

inline ::testing::AssertionResult FocusIs(const TVelmora& app, HWND expected, const char* name) {
    if (!expected) return ::testing::AssertionFailure() << name << " is not at its designed place";
    std::string seen;
    if (WaitUntil([&] { return app.FocusedWindow() == expected; }, 5000,
                  [&] {
                      HWND focus = app.FocusedWindow();
                      for (const TDesignRect& row : kDesign)
                          if (app.Control(row.name) == focus) return std::string(row.name);
                      return std::string("a window that is no control of the design");
                  },
                  seen))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the focus is on " << seen << ", not on " << name;
}

// Closes the window with `close` (WM_CLOSE unless given), then: exit code 0, and the exit page
// handed over exactly once.
inline void ExpectCleanClose(TVelmora& app, const std::function<void()>& close = {}) {
    const std::size_t before = BrowserLog().size();
    if (close)
        close();
    else
        PostMessageW(app.Form(), WM_CLOSE, 0, 0);
    const auto code = app.WaitForExit(20000);
    ASSERT_TRUE(code.has_value()) << "the process did not end";
    EXPECT_EQ(*code, 0u);
    const auto log = WaitForBrowserLog(before + 1);
    ASSERT_EQ(log.size(), before + 1) << "the exit page must be opened exactly once";
    EXPECT_EQ(log.back(), ExpectedExitPage());
}

// A test as a person does it: type, Tab, type, click; the pair line shows.
inline void TypeBothNamesAndPress(const TVelmora& app) {
    ASSERT_TRUE(app.Activate());
    Type(L"张三");
    Key(VK_TAB);
    Type(L"李四");
    Click(app.Control("FlatButton1"));
    EXPECT_TRUE(TextIs(app.Control("Label5"), L"张三--李四"))
        << "the fields hold \"" << Utf8(WindowText(app.Control("FlatEdit1"))) << "\" and \""
        << Utf8(WindowText(app.Control("FlatEdit2"))) << "\"; the foreground is \""
        << Utf8(WindowText(GetForegroundWindow())) << "\"";
}

// A menu on the screen: the popup window every menu is drawn in.
inline HWND WaitForMenu(DWORD milliseconds = 10000) {
    HWND menu = nullptr;
    std::string seen;
    WaitUntil(
        [&] {
            menu = FindWindowW(L"#32768", nullptr);
            return menu && IsWindowVisible(menu);
        },
        milliseconds, [] { return std::string("no menu opened"); }, seen);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

inline bool WaitForNoMenu() {
    std::string seen;
    return WaitUntil(
        [] {
            HWND menu = FindWindowW(L"#32768", nullptr);
            return !menu || !IsWindowVisible(menu);
        },
        10000, [] { return std::string("the menu stayed open"); }, seen);
}

// The build of the exe under test: VELMORA_EXE_ARCH, "x86_64" or "i686".
inline std::string ExeArch() {
    const char* arch = std::getenv("VELMORA_EXE_ARCH");
    return arch ? arch : "x86_64";
}

// A copy of the exe under another name, removed again at the end of the scope.
class TRenamedCopy {
public:
    explicit TRenamedCopy(const std::wstring& name) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + name;
        copied_ = CopyFileW(WindowsPath(ExePath()).c_str(), path_.c_str(), FALSE) != FALSE;
    }
    ~TRenamedCopy() { DeleteFileW(path_.c_str()); }
    TRenamedCopy(const TRenamedCopy&) = delete;
    TRenamedCopy& operator=(const TRenamedCopy&) = delete;
    bool Copied() const { return copied_; }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    bool copied_ = false;
};

// Every scenario fails where Wine dropped an exception in a process it started: a fault that
// Windows might let pass as well, and the program would run on broken.
class Velmora : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "VELMORA_EXE names the exe under test";
        if (ExeArch() == "i686") {
            ASSERT_TRUE(std::getenv("VELMORA_WINE32_ROUTE"))
                << "the i686 exe runs here only through qemu, inside tools/wine32's namespace (tools/test sets it up)";
        }
        ASSERT_TRUE(reports_.Available()) << "VELMORA_WINE_OUTPUT names the file Wine reports to (tools/wine-exec)";
        ReportDroppedExceptions();
    }
    void TearDown() override {
        for (const std::string& line : reports_.DroppedExceptions())
            ADD_FAILURE() << "Wine dropped an exception: " << line;
    }

private:
    TWineReports reports_;
};

}  // namespace e2e
