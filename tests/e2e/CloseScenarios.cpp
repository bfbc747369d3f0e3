// Closing and the exit page: every way of closing, no program for web addresses, and presses while
// the window closes.
#include "tests/e2e/Scenario.h"

namespace {

using namespace e2e;

struct TWayOfClosing {
    const char* name;
    bool waitForStart;
    std::function<void(TVelmora&)> close;
};

void CloseFromTheTaskbar(TVelmora& app) { PostMessageW(app.TaskbarWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); }

// Close box and system menu, Alt+F4, a close straight after start, the taskbar's close.
std::vector<TWayOfClosing> WaysOfClosing() {
    return {
        {"close box / system menu", true, [](TVelmora& app) { PostMessageW(app.Form(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4", true,
         [](TVelmora& app) {
             ASSERT_TRUE(app.Activate());
             Key(VK_F4, {VK_MENU});
         }},
        {"WM_CLOSE straight after start", false, [](TVelmora& app) { PostMessageW(app.Form(), WM_CLOSE, 0, 0); }},
        {"the taskbar's close", true, CloseFromTheTaskbar},
    };
}

TEST_F(Velmora, EveryWayOfClosingOpensTheExitPageOnceAndEndsWithZero) {
    // Under another name the taskbar button is an application window's, which closes the form.
    const TRenamedCopy renamed(L"renamed.exe");
    ASSERT_TRUE(renamed.Copied()) << GetLastError();
    for (const TWayOfClosing& way : WaysOfClosing()) {
        SCOPED_TRACE(way.name);
        TVelmora app(ExePath(), L"", way.waitForStart);
        ASSERT_TRUE(app.Form());
        ExpectCleanClose(app, [&] { way.close(app); });
    }
    {
        SCOPED_TRACE("the taskbar's close, renamed");
        TVelmora app(renamed.Path());
        ASSERT_TRUE(app.Form());
        ASSERT_NE(app.TaskbarWindow(), app.Form());
        ExpectCleanClose(app, [&] { CloseFromTheTaskbar(app); });
    }
}

// The process's visible top-level windows other than the form and the taskbar's window: a box.
std::vector<HWND> OtherWindows(const TVelmora& app) {
    std::vector<HWND> others;
    for (HWND wnd : app.TopLevelWindows())
        if (IsWindowVisible(wnd) && wnd != app.Form() && wnd != app.TaskbarWindow()) others.push_back(wnd);
    return others;
}

// The prefix's registration of http addresses, taken away for as long as this lives.
class TNoProgramForWebAddresses {
public:
    TNoProgramForWebAddresses() {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kBackup, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup_, nullptr))
            return;
        HKEY classes = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_ALL_ACCESS, &classes)) return;
        done_ = RegCopyTreeW(classes, L"http", backup_) == ERROR_SUCCESS &&
                RegDeleteTreeW(classes, L"http") == ERROR_SUCCESS;
        RegCloseKey(classes);
    }
    ~TNoProgramForWebAddresses() {
        HKEY classes = nullptr, http = nullptr;
        if (done_ && !RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_ALL_ACCESS, &classes) &&
            !RegCreateKeyExW(classes, L"http", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &http, nullptr)) {
            RegCopyTreeW(backup_, nullptr, http);
            RegCloseKey(http);
        }
        if (classes) RegCloseKey(classes);
        if (backup_) {
            RegCloseKey(backup_);
            RegDeleteTreeW(HKEY_CURRENT_USER, kBackup);
        }
    }
    TNoProgramForWebAddresses(const TNoProgramForWebAddresses&) = delete;
    TNoProgramForWebAddresses& operator=(const TNoProgramForWebAddresses&) = delete;
    bool Done() const { return done_; }

private:
    static constexpr const wchar_t* kBackup = L"Software\\VelmoraTest\\http";
    HKEY backup_ = nullptr;
    bool done_ = false;
};

// Where the shell can open no page, no box of its own appears, and every close still ends at once.
TEST_F(Velmora, WithNoProgramForWebAddressesEveryCloseShowsNothingAndEndsAtOnce) {
    const TNoProgramForWebAddresses unregistered;
    ASSERT_TRUE(unregistered.Done()) << "the prefix's http class could not be taken away";
    for (const TWayOfClosing& way : WaysOfClosing()) {
        SCOPED_TRACE(way.name);
        TVelmora app(ExePath(), L"", way.waitForStart);
        ASSERT_TRUE(app.Form());
        const std::size_t pages = BrowserLog().size();
        way.close(app);
        std::vector<HWND> others;
        const ULONGLONG deadline = GetTickCount64() + WaitBudget(5000);
        std::optional<DWORD> code;
        while (!(code = app.WaitForExit(10)) && GetTickCount64() < deadline) {
            if (others.empty()) others = OtherWindows(app);
        }
        ASSERT_TRUE(code.has_value()) << "still running after 5 s"
                                      << (others.empty()
                                              ? ""
                                              : ", behind a window titled \"" + Utf8(WindowText(others[0])) + "\"");
        EXPECT_EQ(*code, 0u);
        EXPECT_TRUE(others.empty()) << "a window titled \"" << Utf8(WindowText(others[0])) << "\" appeared";
        EXPECT_EQ(BrowserLog().size(), pages) << "no program to open it with";
    }
}

TEST_F(Velmora, PressesAndTypingWhileClosingChangeNothing) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND button = app.Control("FlatButton1"), edit1 = app.Control("FlatEdit1");
    ExpectCleanClose(app, [&] {
        PostMessageW(app.Form(), WM_CLOSE, 0, 0);
        for (int i = 0; i < 20; ++i) {
            PostMessageW(button, BM_CLICK, 0, 0);
            PostMessageW(edit1, WM_CHAR, L'x', 0);
            PostMessageW(app.Form(), WM_CLOSE, 0, 0);
        }
    });
}

}  // namespace
