// Failures from outside: a handler that fails, and a start that fails, each reported in a box.
#include "tests/e2e/Scenario.h"

namespace {

using namespace e2e;

// A message box of the process that shows its title and text (they are waited for too).
bool BoxWithTexts(DWORD pid, HWND& box) {
    box = testing_support::FindMessageBox(pid);
    return box && testing_support::ShowsItsTexts(box);
}

// The message box the program shows, as "title: text", once it is there; empty if none comes.
std::wstring WaitForBox(const TVelmora& app, HWND& box) {
    std::string seen;
    WaitUntil([&] { return BoxWithTexts(app.ProcessId(), box); }, 10000, [] { return std::string(); }, seen);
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
        PROCESS_INFORMATION process{};
        const bool started = StartProcess(L"\"" + WindowsPath(exe) + L"\"", process);
        SetEnvironmentVariableW(L"VELMORA_FAIL_AT_START", nullptr);
        ASSERT_TRUE(started);
        HWND box = nullptr;
        std::string seen;
        EXPECT_TRUE(WaitUntil([&] { return BoxWithTexts(process.dwProcessId, box); }, 10000,
                              [] { return std::string("no box with its texts"); }, seen));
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

// Where no debugger is registered, Windows' error reporting returns from UnhandledExceptionFilter
// and the program's own end follows. Wine starts the debugger its AeDebug key names: naming one
// that cannot be started takes that path. Both views of the key, the 64-bit programs' and WOW64's
// for 32-bit ones, for as long as this lives; then as they were.
class TNoDebugger {
public:
    TNoDebugger() {
        for (std::size_t i = 0; i < std::size(kViews); ++i) {
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | kViews[i],
                                nullptr, &keys_[i], nullptr) != ERROR_SUCCESS) {
                keys_[i] = nullptr;
                set_ = false;
                continue;
            }
            for (std::size_t v = 0; v < std::size(kValues); ++v) {
                DWORD size = sizeof saved_[i][v].text;
                saved_[i][v].present =
                    RegQueryValueExW(keys_[i], kValues[v], nullptr, nullptr, reinterpret_cast<BYTE*>(saved_[i][v].text),
                                     &size) == ERROR_SUCCESS;
                saved_[i][v].size = size;
            }
            set_ = Set(keys_[i], L"Debugger", L"\"C:\\velmora-no-such-debugger.exe\" -p %ld -e %ld") &&
                   Set(keys_[i], L"Auto", L"1") && set_;
        }
    }
    ~TNoDebugger() {
        for (std::size_t i = 0; i < std::size(kViews); ++i) {
            if (!keys_[i]) continue;
            for (std::size_t v = 0; v < std::size(kValues); ++v) {
                if (saved_[i][v].present) {
                    RegSetValueExW(keys_[i], kValues[v], 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_[i][v].text),
                                   saved_[i][v].size);
                } else {
                    RegDeleteValueW(keys_[i], kValues[v]);
                }
            }
            RegCloseKey(keys_[i]);
        }
    }
    TNoDebugger(const TNoDebugger&) = delete;
    TNoDebugger& operator=(const TNoDebugger&) = delete;
    bool Set() const { return set_; }

private:
    static bool Set(HKEY key, const wchar_t* name, const wchar_t* value) {
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                              static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
    static constexpr REGSAM kViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    static constexpr const wchar_t* kValues[] = {L"Debugger", L"Auto"};
    struct TSaved {
        bool present = false;
        DWORD size = 0;
        wchar_t text[1024] = {};
    };
    HKEY keys_[2] = {};
    TSaved saved_[2][2];
    bool set_ = true;
};

// The build whose handlers fail on request, its first name typed as a person types it (it wraps
// its handlers at the first message its loop takes, and a sent message is no such message), then
// its button pressed by another program.
void PressWithFirstName(const TVelmora& app, const std::wstring& name) {
    ASSERT_TRUE(app.Activate());
    ASSERT_TRUE(TypeAndWait(app.Control("FlatEdit1"), name));
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(app.Control("FlatButton1"), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(10000), &answer);
}

// Under qemu's user-mode emulation (the i686 route) a page fault reaches Wine without its trap
// number, and Wine reports it as an illegal instruction ("Got unexpected trap -1"): there, that is
// the fault's code.
DWORD FaultCode() {
    return std::getenv("VELMORA_WINE32_ROUTE") ? EXCEPTION_ILLEGAL_INSTRUCTION : EXCEPTION_ACCESS_VIOLATION;
}

// A fault in the program's own code, inside a window procedure of its handling another program's
// message: the process ends with the fault's code, as an exception nothing handles ends it. Wine
// (and a 64-bit Windows) would drop it where it leaves the window procedure and let the program
// run on, its state no longer to be trusted. The build whose handlers fail on request reads an
// address that is not there when the first name is "故障" (fault).
TEST_F(Velmora, AFaultInTheProgramsOwnCodeEndsItWithTheFaultsCode) {
    const std::wstring exe = PathFromEnvironment(L"VELMORA_FAILING_EXE");
    ASSERT_FALSE(exe.empty()) << "VELMORA_FAILING_EXE names the build whose handlers fail";
    // With Wine's debugger, which ends the process itself, and with none, where the program does.
    for (const bool debugger : {true, false}) {
        SCOPED_TRACE(debugger ? "Wine's debugger registered" : "no debugger registered");
        std::optional<TNoDebugger> none;
        if (!debugger) {
            none.emplace();
            ASSERT_TRUE(none->Set()) << "the AeDebug key could not be set";
        }
        TVelmora app(exe);
        ASSERT_TRUE(app.Form());
        PressWithFirstName(app, L"\u6545\u969C");
        const auto code = app.WaitForExit(20000);
        ASSERT_TRUE(code.has_value()) << "the program runs on after a fault in its own code";
        EXPECT_EQ(*code, FaultCode()) << std::hex << *code;
    }
}

// A fault that system code raises and handles itself is not the program's: the policy leaves it
// alone. The build whose handlers fail on request has the system probe an address that is not
// there (IsBadReadPtr) before the press when the first name is "探测" (probe).
TEST_F(Velmora, AFaultTheSystemHandlesItselfLeavesTheProgramRunning) {
    if (std::getenv("VELMORA_WINE32_ROUTE"))
        GTEST_SKIP() << "under qemu the probe's page fault reaches Wine as an illegal instruction, which the "
                        "system's own handler, made for page faults, does not take";
    const std::wstring exe = PathFromEnvironment(L"VELMORA_FAILING_EXE");
    ASSERT_FALSE(exe.empty()) << "VELMORA_FAILING_EXE names the build whose handlers fail";
    TVelmora app(exe);
    ASSERT_TRUE(app.Form());
    PressWithFirstName(app, L"\u63A2\u6D4B");
    EXPECT_TRUE(TextIs(app.Control("Label5"), L"\u63A2\u6D4B--")) << "the press went on after the probe";
    EXPECT_FALSE(app.WaitForExit(0).has_value()) << "the program ended on a fault the system handled";
    ExpectCleanClose(app);
}

// The stack protector's canary is live: a buffer on the stack of a protected function of the
// program's own, overrun, ends the process as the function returns; and a fortified copy past a
// buffer ends it before the copy. Both with the trap's code (an illegal instruction: the fault
// policy ends it so, debugger or none). The build whose handlers fail on request overruns a buffer
// when the first name is "栈溢出", and makes the copy when it is "越界".
TEST_F(Velmora, AStackOverrunInTheProgramsOwnCodeEndsItAtOnce) {
    const std::wstring exe = PathFromEnvironment(L"VELMORA_FAILING_EXE");
    ASSERT_FALSE(exe.empty()) << "VELMORA_FAILING_EXE names the build whose handlers fail";
    const struct {
        const wchar_t* name;
        const char* what;
    } overruns[] = {{L"\u6808\u6EA2\u51FA", "a smashed stack"}, {L"\u8D8A\u754C", "a failed fortify check"}};
    for (const auto& overrun : overruns) {
        SCOPED_TRACE(overrun.what);
        TVelmora app(exe);
        ASSERT_TRUE(app.Form());
        PressWithFirstName(app, overrun.name);
        const auto code = app.WaitForExit(20000);
        ASSERT_TRUE(code.has_value()) << "the program runs on after " << overrun.what;
        EXPECT_EQ(*code, static_cast<DWORD>(EXCEPTION_ILLEGAL_INSTRUCTION)) << std::hex << *code;
    }
}

// Every process draws a canary of its own from the system's random source: two processes show two,
// and neither is the value the exe was built with. The build whose handlers fail on request shows
// its canary as the pair line when the first name is "金丝雀".
TEST_F(Velmora, EveryProcessHasACanaryOfItsOwn) {
    const std::wstring exe = PathFromEnvironment(L"VELMORA_FAILING_EXE");
    ASSERT_FALSE(exe.empty()) << "VELMORA_FAILING_EXE names the build whose handlers fail";
    std::vector<std::wstring> canaries;
    for (int process = 0; process < 2; ++process) {
        TVelmora app(exe);
        ASSERT_TRUE(app.Form());
        PressWithFirstName(app, L"\u91D1\u4E1D\u96C0");
        ASSERT_TRUE(TextBecomes(app.Control("Label5"), [](const std::wstring& text) { return !text.empty(); }));
        canaries.push_back(WindowText(app.Control("Label5")));
        ExpectCleanClose(app);
    }
    const std::wstring built =
        ExeArch() == "i686" ? L"1514028913" : L"3426880467106742129";  // 0x5a4e3f71, 0x2f8b9c6d5a4e3f71
    std::printf("canaries: %s and %s\n", Utf8(canaries[0]).c_str(), Utf8(canaries[1]).c_str());
    EXPECT_NE(canaries[0], canaries[1]);
    for (const std::wstring& canary : canaries) EXPECT_NE(canary, built) << "the canary was never seeded";
}

}  // namespace
