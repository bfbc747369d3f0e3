// Velmora as a person meets it: one real process per scenario, driven from outside.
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

namespace {

using namespace e2e;

bool IsVerdict(const std::wstring& text) {
    return std::find(compat::Verdicts.texts.begin(), compat::Verdicts.texts.end(), text) !=
           compat::Verdicts.texts.end();
}

// Waits for a window's text to satisfy `want`; on failure the message says what it was.
::testing::AssertionResult TextBecomes(HWND wnd, const std::function<bool(const std::wstring&)>& want,
                                       DWORD milliseconds = 10000) {
    std::string seen;
    if (WaitUntil([&] { return want(WindowText(wnd)); }, milliseconds,
                  [&] { return Utf8(WindowText(wnd).substr(0, 80)); }, seen))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the text stayed \"" << seen << "\"";
}

::testing::AssertionResult TextIs(HWND wnd, const std::wstring& expected, DWORD milliseconds = 10000) {
    return TextBecomes(
               wnd, [&](const std::wstring& text) { return text == expected; }, milliseconds)
           << " instead of \"" << Utf8(expected.substr(0, 80)) << "\"";
}

::testing::AssertionResult FocusIs(const TVelmora& app, HWND expected, const char* name) {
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
void ExpectCleanClose(TVelmora& app, const std::function<void()>& close = {}) {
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

// Before any scenario (a CI run lost the first click of the session).
class PointerWarmUp : public ::testing::Environment {
public:
    void SetUp() override { MovePointerOnce(); }
};
const auto* const kPointerWarmUp = ::testing::AddGlobalTestEnvironment(new PointerWarmUp);

// A test as a person does it: type, Tab, type, click; the pair line shows.
void TypeBothNamesAndPress(const TVelmora& app) {
    ASSERT_TRUE(app.Activate());
    Type(L"张三");
    Key(VK_TAB);
    Type(L"李四");
    Click(app.Control("FlatButton1"));
    EXPECT_TRUE(TextIs(app.Control("Label5"), L"张三--李四"));
}

// The build of the exe under test: VELMORA_EXE_ARCH, "x86_64" or "i686".
std::string ExeArch() {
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

class Velmora : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "VELMORA_EXE names the exe under test";
        if (ExeArch() == "i686") {
            ASSERT_TRUE(std::getenv("VELMORA_WINE32_ROUTE"))
                << "the i686 exe runs here only through qemu, inside tools/wine32's namespace (tools/test sets it up)";
        }
    }
};

TEST_F(Velmora, ATestAsAPersonDoesIt) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    TypeBothNamesAndPress(app);
    EXPECT_TRUE(TextBecomes(app.Control("Label6"), IsVerdict));
    // Pressed again (a name grows by one mark each time, so every press shows).
    std::wstring name2 = L"李四";
    for (int i = 0; i < 3; ++i) {
        Type(L"!");
        name2 += L"!";
        Click(app.Control("FlatButton1"));
        EXPECT_TRUE(TextIs(app.Control("Label5"), L"张三--" + name2));
        EXPECT_TRUE(IsVerdict(WindowText(app.Control("Label6"))));
    }
    EXPECT_EQ(WindowText(app.Control("FlatEdit1")), L"张三");
    ExpectCleanClose(app);
}

TEST_F(Velmora, FocusStartsInTheFirstFieldAndTabCyclesTheTwoFieldsBothWays) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND edit1 = app.Control("FlatEdit1"), edit2 = app.Control("FlatEdit2");
    ASSERT_TRUE(FocusIs(app, edit1, "FlatEdit1"));
    ASSERT_TRUE(app.Activate());
    struct Step {
        bool shift;
        HWND expected;
        const char* name;
    };
    const Step steps[] = {{false, edit2, "FlatEdit2"}, {false, edit1, "FlatEdit1"}, {false, edit2, "FlatEdit2"},
                          {true, edit1, "FlatEdit1"},  {true, edit2, "FlatEdit2"},  {true, edit1, "FlatEdit1"}};
    for (const Step& step : steps) {
        if (step.shift)
            Key(VK_TAB, {VK_SHIFT});
        else
            Key(VK_TAB);
        EXPECT_TRUE(FocusIs(app, step.expected, step.name)) << (step.shift ? "Shift+Tab" : "Tab");
    }
    ExpectCleanClose(app);
}

// Away to another program and back: the focus comes back to the field it was in, here the second,
// not to the first, where it goes when none had it yet.
TEST_F(Velmora, TheFocusComesBackToTheFieldItWasIn) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    ASSERT_TRUE(app.Activate());
    Key(VK_TAB);
    HWND edit2 = app.Control("FlatEdit2");
    ASSERT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
    {
        TVelmora other(ExePath());  // another program's window comes to the front
        ASSERT_TRUE(other.Form());
        ASSERT_TRUE(other.Activate());
        std::string seen;
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other.Form(); }, 5000,
                              [] { return std::string("the other window did not come to the front"); }, seen));
        ASSERT_TRUE(app.Activate());
        EXPECT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
        ExpectCleanClose(other);
    }
    ExpectCleanClose(app);
}

// Enter and Esc in either field: the button is no default button and there is no cancel button, so
// neither presses nor closes anything, and the fields keep what was typed.
TEST_F(Velmora, EnterAndEscInAFieldNeitherPressNorClose) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    ASSERT_TRUE(app.Activate());
    for (const char* field : {"FlatEdit1", "FlatEdit2"}) {
        SCOPED_TRACE(field);
        ASSERT_TRUE(FocusIs(app, app.Control(field), field));
        ASSERT_TRUE(TypeAndWait(app.Control(field), L"张三"));
        Key(VK_RETURN);
        Key(VK_ESCAPE);
        ASSERT_TRUE(TypeAndWait(app.Control(field), L"")) << "the keys after Enter and Esc did not arrive";
        EXPECT_FALSE(app.WaitForExit(0).has_value()) << "the program ended";
        EXPECT_EQ(WindowText(app.Control(field)), L"张三");
        EXPECT_EQ(WindowText(app.Control("Label5")), L"") << "something pressed the button";
        EXPECT_TRUE(FocusIs(app, app.Control(field), field));
        Key(VK_TAB);
    }
    ExpectCleanClose(app);
}

// The process's visible top-level windows other than the form and the taskbar's window: a box.
std::vector<HWND> OtherWindows(const TVelmora& app) {
    std::vector<HWND> others;
    for (HWND wnd : app.TopLevelWindows())
        if (IsWindowVisible(wnd) && wnd != app.Form() && wnd != app.TaskbarWindow()) others.push_back(wnd);
    return others;
}

// The message box the program shows, as "title: text", once it is there; empty if none comes.
std::wstring WaitForBox(const TVelmora& app, HWND& box) {
    std::string seen;
    box = nullptr;
    WaitUntil([&] { return (box = testing_support::FindMessageBox(app.ProcessId())) != nullptr; }, 10000,
              [] { return std::string(); }, seen);
    return box ? testing_support::MessageBoxText(box) : std::wstring();
}

// A handler's failure, in a build of Velmora whose handlers fail on request (FailingHandlers.cpp):
// the standard box says what failed, and a person who presses its OK goes on. A press that failed
// changes nothing and the next one works; a close whose handler failed still ends the program.
TEST_F(Velmora, AFailingHandlerIsReportedAndTheProgramGoesOn) {
    const std::wstring exe = PathFromEnvironment(L"VELMORA_FAILING_EXE");
    ASSERT_FALSE(exe.empty()) << "VELMORA_FAILING_EXE names the build whose handlers fail";
    TVelmora app(exe);
    ASSERT_TRUE(app.Form());
    ASSERT_TRUE(app.Activate());
    Type(L"\u5931\u8D25");  // "fail": the press fails
    Key(VK_TAB);
    Type(L"李四");
    Click(app.Control("FlatButton1"));
    HWND box = nullptr;
    EXPECT_EQ(WaitForBox(app, box), L"failing_velmora: \u6D4B\u8BD5\uFF1A\u6309\u4E0B\u5931\u8D25")
        << "the box for a failed press";
    ASSERT_TRUE(box);
    Key(VK_RETURN);  // its OK, the box being in front
    std::string seen;
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000, [] { return std::string("the box stayed"); }, seen));
    EXPECT_EQ(WindowText(app.Control("Label5")), L"");
    SetWindowTextW(app.Control("FlatEdit1"), L"张三");
    ASSERT_TRUE(app.Activate());
    Click(app.Control("FlatButton1"));
    EXPECT_TRUE(TextIs(app.Control("Label5"), L"张三--李四")) << "the next press";
    SetWindowTextW(app.Control("FlatEdit1"), L"\u5173\u95ED\u5931\u8D25");  // "close fails"
    PostMessageW(app.Form(), WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForBox(app, box), L"failing_velmora: \u6D4B\u8BD5\uFF1A\u5173\u95ED\u5931\u8D25")
        << "the box for a failed close";
    ASSERT_TRUE(box);
    Key(VK_RETURN);
    const auto code = app.WaitForExit(10000);
    ASSERT_TRUE(code.has_value()) << "a close whose handler failed still ends the program";
    EXPECT_EQ(*code, 0u);
}

// The exe itself, run into each start-up failure the system can cause: it shows its box, and once
// a person has pressed OK it ends with exit code 1, never 0, so that a script or launcher is told.
TEST_F(Velmora, AStartThatFailsIsReportedAndEndsWithANonZeroCode) {
    const std::wstring exe = PathFromEnvironment(L"VELMORA_FAILING_EXE");
    ASSERT_FALSE(exe.empty()) << "VELMORA_FAILING_EXE names the build whose start fails on request";
    const std::wstring noWindow = L"failing_velmora: \u65E0\u6CD5\u521B\u5EFA\u7A97\u53E3\u3002\r\n" +
                                  testing_support::SystemWords(ERROR_NOT_ENOUGH_MEMORY);
    const std::wstring noMemory = L"\u5185\u5B58\u4E0D\u8DB3\u3002";  // "out of memory."
    const struct {
        const wchar_t* failure;
        std::wstring box;  // title: text; an empty title stands for the system's own ("Error")
    } failures[] = {
        {L"form-window", noWindow},
        {L"application-window", noWindow},
        {L"memory-initialize", L": " + noMemory},  // before the exe's name is known
        {L"memory-form", L"failing_velmora: " + noMemory},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(Utf8(f.failure));
        ASSERT_TRUE(SetEnvironmentVariableW(L"VELMORA_FAIL_AT_START", f.failure));
        std::wstring commandLine = L"\"" + WindowsPath(exe) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                            &startup, &process);
        SetEnvironmentVariableW(L"VELMORA_FAIL_AT_START", nullptr);
        ASSERT_TRUE(started) << GetLastError();
        HWND box = nullptr;
        std::string seen;
        EXPECT_TRUE(WaitUntil([&] { return (box = testing_support::FindMessageBox(process.dwProcessId)) != nullptr; },
                              10000, [] { return std::string("no box"); }, seen));
        if (box) {
            const std::wstring title = testing_support::TextOf(box), shown = testing_support::MessageBoxText(box);
            EXPECT_FALSE(title.empty()) << "a box without a title";
            EXPECT_EQ(f.box.starts_with(L": ") ? shown.substr(title.size()) : shown, f.box) << Utf8(shown);
            EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
                << "ended before its box was answered";
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        const bool ended = WaitForSingleObject(process.hProcess, WaitBudget(10000)) == WAIT_OBJECT_0;
        if (!ended) TerminateProcess(process.hProcess, 99);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_TRUE(ended) << "still running after its box";
        EXPECT_EQ(code, 1u);
    }
}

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

// The windows of ours another program can reach: the form, its ten controls, and the application
// window where there is one.
std::vector<std::pair<std::string, HWND>> ReachableWindows(const TVelmora& app) {
    std::vector<std::pair<std::string, HWND>> windows{{"the form", app.Form()}};
    for (const TDesignRect& row : kDesign) windows.emplace_back(row.name, app.Control(row.name));
    if (app.TaskbarWindow() != app.Form()) windows.emplace_back("the application window", app.TaskbarWindow());
    return windows;
}

// What a window of ours answers after another program's attempts: alive, answering, every control
// at its place, the window where it was; then a test as a person does it and a normal close.
void ExpectItAllStillWorks(TVelmora& app, const RECT& placeBefore) {
    ASSERT_FALSE(app.WaitForExit(0).has_value()) << "the program ended";
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(app.Form(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &answer))
        << "the window does not answer";
    app.Settle();
    for (const TDesignRect& row : kDesign) EXPECT_TRUE(app.Control(row.name)) << row.name << " is not at its place";
    RECT place;
    GetWindowRect(app.Form(), &place);
    EXPECT_TRUE(EqualRect(&place, &placeBefore)) << "the window moved or changed its size";
    TypeBothNamesAndPress(app);
    EXPECT_TRUE(IsVerdict(WindowText(app.Control("Label6"))));
    ExpectCleanClose(app);
}

// What only the system sends, sent and posted by another program with values that would do harm if
// they got through: a second creation with a CREATESTRUCT of its own, a rectangle and a word-break
// procedure at addresses that are not there, a dpi Windows can set, and the destruction of windows
// that are to live. Sent, the guard refuses them in every window procedure of ours; posted, the
// thread's filter drops them. A word-break is then asked for (Ctrl+Left), and everything works.
TEST_F(Velmora, WhatOnlyTheSystemSendsFromAnotherProgramDoesNothing) {
    const auto nowhere = static_cast<LPARAM>(0x10);
    CREATESTRUCTW again{};  // the system copies it across; what it points at is not there
    again.lpCreateParams = reinterpret_cast<void*>(nowhere);
    again.lpszClass = L"TForm";
    const auto creation = reinterpret_cast<LPARAM>(&again);
    const struct {
        const char* name;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    } messages[] = {
        {"WM_NCCREATE", WM_NCCREATE, 0, creation},
        {"WM_CREATE", WM_CREATE, 0, creation},
        {"WM_DPICHANGED", WM_DPICHANGED, MAKEWPARAM(192, 192), nowhere},
        {"EM_SETWORDBREAKPROC", EM_SETWORDBREAKPROC, 0, nowhere},
        {"WM_DESTROY", WM_DESTROY, 0, 0},
        {"WM_NCDESTROY", WM_NCDESTROY, 0, 0},
    };
    const TRenamedCopy renamed(L"posted.exe");  // with the application window
    ASSERT_TRUE(renamed.Copied()) << GetLastError();
    for (const bool post : {false, true}) {
        for (const std::wstring& exe : {ExePath(), renamed.Path()}) {
            SCOPED_TRACE(Utf8(exe) + (post ? ", posted" : ", sent"));
            TVelmora app(exe);
            ASSERT_TRUE(app.Form());
            RECT place;
            GetWindowRect(app.Form(), &place);
            for (const auto& [name, wnd] : ReachableWindows(app)) {
                ASSERT_TRUE(wnd) << name << " is not at its place";
                for (const auto& m : messages) {
                    // Sent, a dpi change is the form's to make, by its placement rule: the window's
                    // own dpi, whose rectangle must go unread.
                    const WPARAM wp = m.msg == WM_DPICHANGED && !post ? MAKEWPARAM(app.Dpi(), app.Dpi()) : m.wp;
                    if (post) {
                        // The system itself refuses to post the creation messages (they carry a
                        // pointer it would have to copy); whatever it lets through must be dropped.
                        const bool refused = m.msg == WM_NCCREATE || m.msg == WM_CREATE;
                        EXPECT_NE(PostMessageW(wnd, m.msg, wp, m.lp) != FALSE, refused) << m.name << " to " << name;
                    } else {
                        DWORD_PTR answer = 0;
                        EXPECT_TRUE(
                            SendMessageTimeoutW(wnd, m.msg, wp, m.lp, SMTO_ABORTIFHUNG, WaitBudget(5000), &answer))
                            << m.name << " to " << name << ": no answer";
                    }
                }
            }
            ASSERT_TRUE(app.Activate());
            for (const char* name : {"FlatEdit1", "FlatEdit2"}) {
                HWND field = app.Control(name);
                if (field == app.Control("FlatEdit2")) Key(VK_TAB);
                ASSERT_TRUE(FocusIs(app, field, name));
                ASSERT_TRUE(TypeAndWait(field, L"word break")) << name;
                Key(VK_LEFT, {VK_CONTROL});  // the edit's own word-break finds where "break" starts
                std::string seen;
                EXPECT_TRUE(WaitUntil([&] { return SendMessageW(field, EM_GETSEL, 0, 0) == MAKELONG(5, 5); }, 10000,
                                      [&] { return std::to_string(SendMessageW(field, EM_GETSEL, 0, 0)); }, seen))
                    << name << ": the caret is not before \"break\" (" << seen << ")";
                SetWindowTextW(field, L"");
            }
            Key(VK_TAB);
            ASSERT_TRUE(FocusIs(app, app.Control("FlatEdit1"), "FlatEdit1"));
            ExpectItAllStillWorks(app, place);
        }
    }
}

// A control closes only with its form: another program's WM_CLOSE, sent or posted, to any of them
// leaves each in its place, and the form still closes as it should.
TEST_F(Velmora, AControlStaysWhenAnotherProgramClosesIt) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    RECT place;
    GetWindowRect(app.Form(), &place);
    for (const TDesignRect& row : kDesign) {
        HWND control = app.Control(row.name);
        ASSERT_TRUE(control) << row.name << " is not at its place";
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutW(control, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &answer))
            << row.name;
        EXPECT_TRUE(PostMessageW(control, WM_CLOSE, 0, 0)) << row.name;
    }
    ExpectItAllStillWorks(app, place);
}

// One taskbar button, showing the exe's name: the form's own where the exe is named as the form's
// caption, an application window's that owns the form otherwise. (Its icon is checked in-process:
// Wine answers no WM_GETICON from another process.)
TEST_F(Velmora, TheTaskbarButtonShowsTheExesName) {
    const struct {
        const wchar_t* copyName;  // null: the exe as built
        std::wstring title;
        bool formCarriesIt;
    } cases[] = {
        {nullptr, L"Velmora", true},
        {L"爱情 测试.v2.exe", L"爱情 测试.v2", false},
        {L"velmora.exe", L"velmora", false},  // the button's text differs from the caption
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.title));
        std::optional<TRenamedCopy> copy;
        if (c.copyName) {
            copy.emplace(c.copyName);
            ASSERT_TRUE(copy->Copied()) << GetLastError();
        }
        TVelmora app(copy ? copy->Path() : ExePath());
        ASSERT_TRUE(app.Form());
        EXPECT_EQ(WindowText(app.Form()), L"Velmora");
        const std::vector<HWND> buttons = app.TaskbarButtons();
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0], app.TaskbarWindow());
        EXPECT_EQ(buttons[0] == app.Form(), c.formCarriesIt);
        EXPECT_EQ(WindowText(buttons[0]), c.title);
        ExpectCleanClose(app);
    }
}

// Whether the program runs under Wine, whose accessibility proxies differ from Windows' own.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Asked from outside, as a screen reader asks: each field is named by its caption, the button by
// its own, and after a press the result lines by what they show; each with its role. Windows' own
// proxies make the fields text, the button a push button and the labels static text; Wine 8 has a
// proxy for edits only, and gives everything else the client role.
TEST_F(Velmora, AScreenReaderHearsEveryControlsName) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    TypeBothNamesAndPress(app);
    const bool wine = UnderWine();
    const long button = wine ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_PUSHBUTTON;
    const long label = wine ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_STATICTEXT;
    for (const std::wstring& name2 : {std::wstring(L"李四"), std::wstring(L"李四!")}) {
        if (name2 != L"李四") {  // pressed again: the new lines are what is read
            Type(L"!");
            Click(app.Control("FlatButton1"));
            ASSERT_TRUE(TextIs(app.Control("Label5"), L"张三--" + name2));
        }
        const struct {
            const char* control;
            std::wstring name;
            long role;
        } expected[] = {
            {"FlatEdit1", L"输入您的姓名：", ROLE_SYSTEM_TEXT},
            {"FlatEdit2", L"您爱人的姓名：", ROLE_SYSTEM_TEXT},
            {"FlatButton1", L"开始测试", button},
            {"Label5", L"张三--" + name2, label},
            {"Label6", WindowText(app.Control("Label6")), label},
            {"Label1", L"输入您的姓名：", label},
        };
        for (const auto& c : expected) {
            SCOPED_TRACE(c.control);
            const TAccessible accessible = AccessibleOf(app.Control(c.control));
            ASSERT_TRUE(accessible.found) << "no accessible object";
            EXPECT_EQ(accessible.name, c.name) << "read \"" << Utf8(accessible.name) << "\"";
            EXPECT_EQ(accessible.role, c.role);
        }
    }
    EXPECT_TRUE(IsVerdict(WindowText(app.Control("Label6"))));
    ExpectCleanClose(app);
}

TEST_F(Velmora, CommandLineArgumentsChangeNothing) {
    TVelmora app(ExePath(), L"--help /? C:\\nothing.txt \"张 三\" -- Form1");
    ASSERT_TRUE(app.Form());
    EXPECT_EQ(WindowText(app.Form()), L"Velmora");
    for (const TDesignRect& row : kDesign) EXPECT_TRUE(app.Control(row.name)) << row.name << " is not at its place";
    EXPECT_TRUE(WindowText(app.Control("FlatEdit1")).empty());
    ASSERT_TRUE(app.Activate());
    Click(app.Control("FlatButton1"));
    EXPECT_TRUE(TextIs(app.Control("Label5"), L"--"));
    ExpectCleanClose(app);
}

// The exe's own icon, drawn as the title bar and the taskbar draw it: (screen AND mask) XOR colour.
// Wherever the mask is transparent the background must come through unchanged, on white and on
// black; elsewhere the heart is the same on both.
TEST_F(Velmora, TheIconShowsNoBoxOnAnyBackground) {
    HMODULE exe = LoadLibraryExW(WindowsPath(ExePath()).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(exe) << "the exe could not be loaded for its resources";
    for (const int size : {16, 32}) {
        SCOPED_TRACE(std::to_string(size) + "x" + std::to_string(size));
        auto* icon = static_cast<HICON>(LoadImageW(exe, L"MAINICON", IMAGE_ICON, size, size, 0));
        ASSERT_TRUE(icon);
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        auto drawnOn = [&](COLORREF background) {
            void* bits = nullptr;
            HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            HGDIOBJ old = SelectObject(dc, target);
            const RECT all{0, 0, size, size};
            HBRUSH brush = CreateSolidBrush(background);
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
            GdiFlush();
            const auto* first = static_cast<const std::uint32_t*>(bits);
            const auto count = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
            std::vector<std::uint32_t> pixels(first, first + count);
            SelectObject(dc, old);
            DeleteObject(target);
            for (auto& pixel : pixels) pixel &= 0xFFFFFF;
            return pixels;
        };
        const std::vector<std::uint32_t> onWhite = drawnOn(RGB(255, 255, 255)), onBlack = drawnOn(RGB(0, 0, 0));
        // The mask as the icon holds it: 1 (white) where the screen shows through.
        ICONINFO parts{};
        ASSERT_TRUE(GetIconInfo(icon, &parts));
        std::vector<std::uint32_t> mask(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
        const int rows = GetDIBits(dc, parts.hbmMask, 0, static_cast<UINT>(size), mask.data(), &info, DIB_RGB_COLORS);
        DeleteObject(parts.hbmMask);
        if (parts.hbmColor) DeleteObject(parts.hbmColor);
        DeleteDC(dc);
        DestroyIcon(icon);
        ASSERT_EQ(rows, size);
        int clear = 0, boxed = 0, unsteady = 0;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            if (mask[i] & 0xFFFFFF) {
                ++clear;
                boxed += onWhite[i] != 0xFFFFFF || onBlack[i] != 0;
            } else {
                unsteady += onWhite[i] != onBlack[i];
            }
        }
        EXPECT_GT(clear, 0) << "the icon has no transparent pixel";
        EXPECT_LT(clear, size * size) << "the icon is all transparent";
        EXPECT_EQ(boxed, 0) << "transparent pixels that do not show the background, of " << clear;
        EXPECT_EQ(unsteady, 0) << "opaque pixels that change with the background";
    }
    FreeLibrary(exe);
}

// Layout at the DPI of the prefix, checked from outside, with a screenshot for a person.
TEST_F(Velmora, WindowAtItsDpiWithAScreenshot) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    const char* expected = std::getenv("VELMORA_EXPECT_DPI");
    EXPECT_EQ(app.Dpi(), expected ? std::atoi(expected) : 96);
    // The process is the build that was meant: a 32-bit exe runs under WOW64.
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(app.Process(), &wow64));
    EXPECT_EQ(wow64 != FALSE, ExeArch() == "i686") << "the exe under test is not the " << ExeArch() << " build";
    RECT outer;
    GetWindowRect(app.Form(), &outer);
    EXPECT_EQ(outer.left, 244);
    EXPECT_EQ(outer.top, 137);
    EXPECT_EQ(outer.bottom - outer.top, app.Scale(386));
    for (const TDesignRect& row : kDesign) EXPECT_TRUE(app.Control(row.name)) << row.name << " is not at its place";
    TypeBothNamesAndPress(app);
    app.Settle();  // painted
    // One picture per Wine set-up (locale and fonts), for a person to look at.
    const char* setup = std::getenv("VELMORA_WINE_SETUP");
    std::wstring path = L"e2e-window-" + std::to_wstring(app.Dpi()) + L"dpi" + (ExeArch() == "i686" ? L"-i686" : L"");
    if (setup && std::string(setup) != "zh_CN") path += L"-" + std::wstring(setup, setup + std::strlen(setup));
    EXPECT_TRUE(app.Screenshot(path + L".png"));
    ExpectCleanClose(app);
}

// The whole window opens on the work area: at its designed place where it fits, else moved the
// least that makes it fit, and to the top or left edge where it is larger than the screen. Wine's
// virtual desktop has no taskbar: the work area is the screen.
TEST_F(Velmora, TheWholeWindowOpensOnTheScreen) {
    const struct {
        int dpi, width, height;  // the screen
        POINT place;             // where the outer rectangle's top-left goes
    } screens[] = {
        {96, 1024, 768, {244, 137}},  {96, 800, 600, {244, 137}},
        {96, 640, 480, {244, 94}},    {144, 1024, 768, {244, 137}},
        {144, 1280, 720, {244, 137}}, {144, 800, 600, {230, 21}},  // 570 x 579: left and up
        {144, 640, 480, {70, 0}},                                  // taller than the screen: at its top
    };
    const char* expected = std::getenv("VELMORA_EXPECT_DPI");
    const int dpi = expected ? std::atoi(expected) : 96;
    for (const auto& screen : screens) {
        if (screen.dpi != dpi) continue;
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        const TScreenSize size(screen.width, screen.height);
        ASSERT_TRUE(size.Changed()) << "the virtual desktop did not take the size";
        TVelmora app(ExePath());
        ASSERT_TRUE(app.Form());
        RECT outer;
        GetWindowRect(app.Form(), &outer);
        EXPECT_EQ(outer.left, screen.place.x);
        EXPECT_EQ(outer.top, screen.place.y);
        EXPECT_EQ(outer.right - outer.left, app.Scale(380)) << "never shrunk";
        EXPECT_LE(outer.right, screen.width) << "the close box is off the screen";
        if (screen.width < 1024) {  // a picture for a person to look at, of the whole screen
            ASSERT_TRUE(app.Activate());
            TypeBothNamesAndPress(app);
            app.Settle();
            const std::wstring path = L"e2e-screen-" + std::to_wstring(screen.width) + L"x" +
                                      std::to_wstring(screen.height) + L"-" + std::to_wstring(dpi) + L"dpi.png";
            EXPECT_TRUE(testing_support::WriteWindowPng(GetDesktopWindow(), path));
        }
        std::printf("%dx%d at %d dpi: the window at %ld,%ld, %ldx%ld\n", screen.width, screen.height, dpi, outer.left,
                    outer.top, outer.right - outer.left, outer.bottom - outer.top);
        ExpectCleanClose(app);
    }
}

// The verdict is a live region: after each press, a screen reader's hook hears that it changed,
// and of no other control. COM and oleacc, which that needs, come with the first press, not before.
TEST_F(Velmora, EachPressAnnouncesTheVerdict) {
    constexpr DWORD kLiveRegionChanged = 0x8019;  // EVENT_OBJECT_LIVEREGIONCHANGED
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    const TWinEventListener listener(app.ProcessId(), kLiveRegionChanged);
    EXPECT_FALSE(app.HasLoaded(L"oleacc.dll")) << "loaded at start";
    HWND label6 = app.Control("Label6"), button = app.Control("FlatButton1");
    ASSERT_TRUE(app.Activate());
    ASSERT_TRUE(TypeAndWait(app.Control("FlatEdit1"), L"张三"));
    std::wstring name1 = L"张三";
    for (std::size_t press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        Click(button);
        ASSERT_TRUE(TextIs(app.Control("Label5"), name1 + L"--")) << "the press did not happen";
        std::string seen;
        EXPECT_TRUE(WaitUntil([&] { return listener.Heard().size() >= press; }, 10000,
                              [&] { return std::to_string(listener.Heard().size()) + " events"; }, seen))
            << seen;
        ASSERT_TRUE(TypeAndWait(app.Control("FlatEdit1"), L"!"));
        name1 += L"!";
    }
    const std::vector<HWND> heard = listener.Heard();
    EXPECT_EQ(heard, std::vector<HWND>(3, label6)) << "one event for Label6 per press, and none for another window";
    std::printf("heard EVENT_OBJECT_LIVEREGIONCHANGED %zu times for Label6 (%p) after 3 presses\n", heard.size(),
                static_cast<void*>(label6));
    EXPECT_TRUE(app.HasLoaded(L"oleacc.dll")) << "not loaded for the live region";
    ExpectCleanClose(app);
}

// ---- hostile input ----

// Each name is VELMORA_LONG_NAME characters long (1,000,000 unless set; the emulated run uses fewer).
TEST_F(Velmora, LongNamesComeBackWholeAndTheWindowStaysResponsive) {
    const char* setting = std::getenv("VELMORA_LONG_NAME");
    const std::size_t length = setting ? std::strtoul(setting, nullptr, 10) : 1000000;
    ASSERT_GE(length, 2u);
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND edit1 = app.Control("FlatEdit1"), edit2 = app.Control("FlatEdit2"), label5 = app.Control("Label5");
    const RECT labelBefore = RectInParent(label5, app.Form());
    std::wstring name1(length, L'\u7231'), name2;
    for (std::size_t i = 0; i < length; ++i) name2 += static_cast<wchar_t>(L'a' + i % 26);
    name1[0] = L'A';
    name1.back() = L'Z';
    ASSERT_TRUE(app.Activate());
    Paste(name1);
    ASSERT_TRUE(TextBecomes(
        edit1, [&](const std::wstring& t) { return t.size() == length; }, 60000));
    Key(VK_TAB);
    ASSERT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
    Paste(name2);
    ASSERT_TRUE(TextBecomes(
        edit2, [&](const std::wstring& t) { return t.size() == length; }, 60000));
    const auto start = std::chrono::steady_clock::now();
    Click(app.Control("FlatButton1"));
    ASSERT_TRUE(TextBecomes(
        label5, [&](const std::wstring& t) { return t.size() == 2 * length + 2; }, 60000));
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("a press with two %lu-character names: %.0f ms (click to pair line)\n",
                static_cast<unsigned long>(length), elapsed);
    EXPECT_EQ(WindowText(label5), name1 + L"--" + name2);
    EXPECT_TRUE(IsVerdict(WindowText(app.Control("Label6"))));
    const RECT labelAfter = RectInParent(label5, app.Form());
    EXPECT_TRUE(EqualRect(&labelBefore, &labelAfter)) << "the label clips; it does not grow";
    DWORD_PTR result = 0;
    const auto ping = std::chrono::steady_clock::now();
    EXPECT_TRUE(SendMessageTimeoutW(app.Form(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result));
    RedrawWindow(app.Form(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    EXPECT_TRUE(SendMessageTimeoutW(app.Form(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result));
    std::printf("responsive after a full repaint: %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ping).count());
    ExpectCleanClose(app);
}

TEST_F(Velmora, StrangeTextIsJoinedExactlyAsStored) {
    struct Case {
        const char* what;
        std::wstring name1, name2;
    };
    const Case cases[] = {
        {"lone surrogates", L"\xD800", L"x\xDC00"},
        {"control characters",
         L"a\x01\x02\x1B"
         L"b",
         L"\x7F\x1F"},
        {"right to left", L"\u05E9\u05DC\u05D5\u05DD \u0639\u0644\u064A", L"abc"},
        {"combining marks", L"e\u0301\u0302\u0303", L"\u0308"},
        {"ampersands", L"&", L"&&"},
        {"mnemonic lookalike", L"Tom & Jerry", L"&Alice"},
        {"outside the BMP", L"\U00020BB7\U0001F496", L"\U0001F600"},
    };
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND edit1 = app.Control("FlatEdit1"), edit2 = app.Control("FlatEdit2");
    ASSERT_TRUE(app.Activate());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowTextW(edit1, L"");
        SetWindowTextW(edit2, L"");
        if (app.FocusedWindow() != edit1) Key(VK_TAB, {VK_SHIFT});
        ASSERT_TRUE(FocusIs(app, edit1, "FlatEdit1"));
        ASSERT_TRUE(TypeAndWait(edit1, c.name1));
        Key(VK_TAB);
        ASSERT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
        ASSERT_TRUE(TypeAndWait(edit2, c.name2));
        // The text is under test here, not the click (the other scenarios click): press synchronously.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(app.Control("FlatButton1"), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result);
        std::wstring stored1, stored2;
        EXPECT_TRUE(TextBecomes(app.Control("Label5"), [&](const std::wstring& pair) {
            stored1 = WindowText(edit1);
            stored2 = WindowText(edit2);
            std::wstring expected = stored1;
            expected.append(L"--").append(stored2);
            return pair == expected;
        }));
        if (c.name1.find_first_of(L"\x01\x02\x1B\x7F\x1F") == std::wstring::npos) {
            EXPECT_EQ(stored1, c.name1);  // printable text arrives as typed
            EXPECT_EQ(stored2, c.name2);
        }
    }
    ExpectCleanClose(app);
}

// 10,000 presses (VELMORA_PRESSES where the emulated exe gets fewer).
TEST_F(Velmora, TenThousandPressesLeakNothingAndDrawEveryVerdict) {
    const char* setting = std::getenv("VELMORA_PRESSES");
    const int presses = setting ? std::atoi(setting) : 10000;
    ASSERT_GE(presses, 1000) << "fewer would not show every verdict";
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND button = app.Control("FlatButton1"), label6 = app.Control("Label6");
    SetWindowTextW(app.Control("FlatEdit1"), L"张三");
    SetWindowTextW(app.Control("FlatEdit2"), L"李四");
    ASSERT_TRUE(app.Activate());
    std::map<std::wstring, int> seen;
    struct Figures {
        long gdi;
        int windows;
        std::size_t privateBytes;
    };
    Figures at100{}, atEnd{};
    for (int press = 1; press <= presses; ++press) {
        if (press <= 100) {
            Click(button);  // real clicks first: they also repaint the hover and pressed looks
            if (press == 100) {
                // Input is handled in order: once this mark shows, every click before it has run.
                Key(VK_END);  // the focus never left the first field: clicks on the button keep it there
                Type(L"!");
                ASSERT_TRUE(TextIs(app.Control("FlatEdit1"), L"张三!"));
                ASSERT_TRUE(TextIs(app.Control("Label5"), L"张三--李四"));
            }
        } else {
            DWORD_PTR result = 0;  // synchronous, so each press can be read back
            ASSERT_TRUE(SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result));
        }
        if (press >= 100) {
            const std::wstring verdict = WindowText(label6);
            ASSERT_TRUE(IsVerdict(verdict)) << "press " << press << ": \"" << Utf8(verdict) << "\"";
            ++seen[verdict];
        }
        if (press == 100) at100 = {app.GdiObjects(), app.WindowCount(), app.PrivateBytes()};
    }
    atEnd = {app.GdiObjects(), app.WindowCount(), app.PrivateBytes()};
    std::printf("after 100 presses:    %ld GDI objects, %d windows, %zu KiB private\n", at100.gdi, at100.windows,
                at100.privateBytes / 1024);
    std::printf("after %d presses: %ld GDI objects, %d windows, %zu KiB private\n", presses, atEnd.gdi, atEnd.windows,
                atEnd.privateBytes / 1024);
    std::printf("verdicts seen: %zu of 26\n", seen.size());
    EXPECT_EQ(seen.size(), 26u);
    ASSERT_GT(at100.gdi, 0) << "the GDI handle table could not be read";
    EXPECT_LE(std::labs(atEnd.gdi - at100.gdi), 5) << "live GDI objects must stay flat (tolerance 5)";
    EXPECT_EQ(atEnd.windows, at100.windows);
    EXPECT_LE(atEnd.privateBytes, at100.privateBytes + std::size_t{512} * 1024)
        << "private memory must stay flat (tolerance 512 KiB)";
    ExpectCleanClose(app);
}

TEST_F(Velmora, PressesAndTypingWhileMinimisedChangeNothing) {
    // Minimised as the form itself, and, under another name, through the application window.
    const TRenamedCopy renamed(L"renamed.exe");
    ASSERT_TRUE(renamed.Copied()) << GetLastError();
    for (const std::wstring& exe : {ExePath(), renamed.Path()}) {
        SCOPED_TRACE(Utf8(exe));
        TVelmora app(exe);
        ASSERT_TRUE(app.Form());
        ASSERT_TRUE(app.Activate());
        Type(L"张三");
        Click(app.Control("FlatButton1"));
        ASSERT_TRUE(TextIs(app.Control("Label5"), L"张三--"));
        const std::wstring verdict = WindowText(app.Control("Label6"));
        Key(VK_TAB);  // the focus to remember is not the first field, which is also where it goes by default
        ASSERT_TRUE(FocusIs(app, app.Control("FlatEdit2"), "FlatEdit2"));
        HWND button = app.Control("FlatButton1");
        PostMessageW(app.Form(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        // Down to the taskbar button: the form's own, or the application window's with the form hidden.
        HWND taskbar = app.TaskbarWindow();
        auto shown = [&] { return IsWindowVisible(app.Form()) && !IsIconic(app.Form()); };
        std::string seen;
        ASSERT_TRUE(WaitUntil([&] { return !shown() && IsIconic(taskbar); }, 5000,
                              [] { return std::string("still shown"); }, seen))
            << seen;
        Type(L"xyz");
        Click(button);           // where the button was
        Sleep(WaitBudget(500));  // no field shows what reached none: a quiet period, widened for emulation
        PostMessageW(taskbar, WM_SYSCOMMAND, SC_RESTORE, 0);
        ASSERT_TRUE(
            WaitUntil([&] { return shown(); }, 5000, [] { return std::string("the window did not come back"); }, seen));
        EXPECT_EQ(WindowText(app.Control("FlatEdit1")), L"张三");
        EXPECT_EQ(WindowText(app.Control("FlatEdit2")), L"");
        EXPECT_EQ(WindowText(app.Control("Label5")), L"张三--");
        EXPECT_EQ(WindowText(app.Control("Label6")), verdict);
        EXPECT_TRUE(FocusIs(app, app.Control("FlatEdit2"), "FlatEdit2")) << "restoring gives the focus back";
        ExpectCleanClose(app);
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

// ---- the exe writes nothing ----

using TSnapshot = std::map<std::wstring, std::wstring>;

// A hive saved by the registry server in one call (walking HKLM key by key takes minutes under
// Wine), as lines without the per-key time stamps the server keeps for itself.
// Wine's display driver rewrites its adapter's records whenever a process brings up the display.
bool IsWineBookkeeping(const std::string& line) {
    static const char* const kKeys[] = {
        R"([System\\CurrentControlSet\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318})",
        R"([System\\CurrentControlSet\\Control\\Video)",
        R"([Hardware\\DEVICEMAP\\VIDEO)",
    };
    static std::string current;
    if (!line.empty() && line[0] == '[') current = line;
    return std::any_of(std::begin(kKeys), std::end(kKeys), [](const char* key) { return current.rfind(key, 0) == 0; });
}

void EnableBackupPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return;
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    if (LookupPrivilegeValueW(nullptr, SE_BACKUP_NAME, &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
}

void SnapshotHive(HKEY hive, const wchar_t* name, TSnapshot& out) {
    EnableBackupPrivilege();
    const std::wstring dir = PathFromEnvironment(L"VELMORA_WINE_DIR");
    ASSERT_FALSE(dir.empty()) << "VELMORA_WINE_DIR is not set";
    const std::wstring file = dir + L"\\hive-" + name + L".reg";
    DeleteFileW(file.c_str());
    ASSERT_EQ(RegSaveKeyW(hive, file.c_str(), nullptr), ERROR_SUCCESS) << Utf8(file);
    const std::vector<std::string> lines = ReadLines(file);
    ASSERT_FALSE(lines.empty()) << Utf8(file);
    std::string key;
    for (const std::string& line : lines) {
        if (line.rfind("#time=", 0) == 0 || line.empty() || IsWineBookkeeping(line)) continue;
        if (line[0] == '[') {
            key = line.substr(0, line.rfind(']') + 1);
            out[std::wstring(name) + L":" + std::wstring(key.begin(), key.end())] = L"key";
        } else {
            out[std::wstring(name) + L":" + std::wstring(key.begin(), key.end()) + L" " +
                std::wstring(line.begin(), line.end())] = L"value";
        }
    }
    DeleteFileW(file.c_str());
}

void SnapshotFiles(const std::wstring& folder, TSnapshot& out) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;  // dosdevices and the like
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[path] = L"folder";
            SnapshotFiles(path, out);
        } else {
            out[path] =
                std::to_wstring(found.nFileSizeLow) + L"@" + std::to_wstring(found.ftLastWriteTime.dwLowDateTime);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// The registry, the prefix's drive C:, and the two folders outside it a program is likeliest to
// write into: its own (beside the exe) and the working folder it was started in.
TSnapshot Snapshot() {
    TSnapshot all;
    SnapshotHive(HKEY_CURRENT_USER, L"HKCU", all);
    SnapshotHive(HKEY_LOCAL_MACHINE, L"HKLM", all);
    std::vector<std::wstring> folders;
    if (const std::wstring prefix = PathFromEnvironment(L"WINEPREFIX"); !prefix.empty())
        folders.push_back(prefix + L"\\drive_c");
    const std::wstring exe = WindowsPath(ExePath());
    folders.push_back(exe.substr(0, exe.find_last_of(L'\\')));
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    folders.emplace_back(current);
    for (const std::wstring& folder : folders) {
        TSnapshot files;
        SnapshotFiles(folder, files);
        EXPECT_FALSE(files.empty()) << Utf8(folder) << " holds nothing to compare";
        for (auto& [key, value] : files) all[key] = value;
    }
    return all;
}

TEST_F(Velmora, TheExeWritesNoFileAndNoRegistryValue) {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr);
    {
        // A first run lets Wine do its own one-time bookkeeping for a new program.
        TVelmora warm(ExePath());
        ASSERT_TRUE(warm.Form());
        ExpectCleanClose(warm);
    }
    const TSnapshot before = Snapshot();
    ASSERT_GT(before.size(), 100u);
    {
        TVelmora app(ExePath());
        ASSERT_TRUE(app.Form());
        TypeBothNamesAndPress(app);
        ExpectCleanClose(app);
    }
    const TSnapshot after = Snapshot();
    std::vector<std::string> changes;
    for (const auto& [key, value] : after) {
        auto it = before.find(key);
        if (it == before.end())
            changes.push_back("added " + Utf8(key));
        else if (it->second != value)
            changes.push_back("changed " + Utf8(key));
    }
    for (const auto& [key, value] : before)
        if (!after.contains(key)) changes.push_back("removed " + Utf8(key));
    for (const std::string& change : changes) ADD_FAILURE() << change;
}

}  // namespace
