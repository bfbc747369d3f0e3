#include "tests/e2e/Driver.h"

#include <oleacc.h>
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include "tests/common/GdiObjects.h"
#include "tests/common/Screenshot.h"

namespace e2e {

const TDesignRect kDesign[10] = {
    {"Label1", 24, 24, 98, 13, true},          {"Label2", 24, 72, 98, 13, true},
    {"Label3", 24, 184, 66, 13, true},         {"Label4", 24, 232, 66, 13, true},
    {"Label5", 112, 184, 177, 13, false},      {"Label6", 112, 232, 177, 13, false},
    {"FlatEdit1", 128, 24, 121, 19, false},    {"FlatEdit2", 128, 72, 121, 19, false},
    {"FlatButton1", 128, 120, 113, 25, false}, {"FlatListBox1", 24, 280, 305, 61, false},
};

const TDesignRect& Design(const char* name) {
    for (const TDesignRect& row : kDesign)
        if (std::strcmp(row.name, name) == 0) return row;
    std::abort();
}

DWORD WaitBudget(DWORD milliseconds) {
    const char* factor = std::getenv("VELMORA_WAIT_FACTOR");
    const long scale = factor ? std::max(1L, std::atol(factor)) : 1L;
    return static_cast<DWORD>(milliseconds * static_cast<unsigned long>(scale));
}

bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds, const std::function<std::string()>& describe,
               std::string& seen) {
    const ULONGLONG deadline = GetTickCount64() + WaitBudget(milliseconds);
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() >= deadline) {
            seen = describe();
            return false;
        }
        Sleep(10);
    }
}

// The text may change between asking its length and reading it: a full buffer is read again.
std::wstring WindowText(HWND wnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(wnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(10000), &length))
        return L"<hung>";
    for (std::size_t room = length + 16;; room *= 2) {
        std::wstring text(room, L'\0');
        DWORD_PTR copied = 0;
        if (!SendMessageTimeoutW(wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                                 WaitBudget(10000), &copied))
            return L"<hung>";
        if (copied + 1 < room) {
            text.resize(copied);
            return text;
        }
    }
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

RECT RectInParent(HWND child, HWND parent) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

namespace {

BOOL CALLBACK CollectWindow(HWND wnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(wnd);
    return TRUE;
}

// The process's top-level windows, in Z order.
std::vector<HWND> WindowsOfProcess(DWORD pid) {
    std::vector<HWND> all, own;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
    for (HWND wnd : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(wnd, &owner);
        if (owner == pid) own.push_back(wnd);
    }
    return own;
}

void Send(std::vector<INPUT>& inputs) {
    if (inputs.empty()) return;
    // Large batches go in slices so the input queue never overflows.
    for (std::size_t i = 0; i < inputs.size(); i += 512) {
        const UINT count = static_cast<UINT>(std::min<std::size_t>(512, inputs.size() - i));
        SendInput(count, inputs.data() + i, sizeof(INPUT));
        Sleep(1);
    }
    inputs.clear();
}

INPUT KeyInput(WORD vk, WORD scan, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = scan;
    input.ki.dwFlags = flags;
    return input;
}

}  // namespace

bool StartProcess(std::wstring commandLine, PROCESS_INFORMATION& process) {
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process))
            return true;
        const DWORD error = GetLastError();
        const bool wines = error == ERROR_INTERNAL_ERROR || error == ERROR_NOT_ENOUGH_MEMORY ||
                           error == ERROR_OUTOFMEMORY || error == ERROR_NO_SYSTEM_RESOURCES;
        if (!wines || attempt == kAttempts) {
            std::fprintf(stderr, "CreateProcess failed for %s: error %lu%s\n", Utf8(commandLine).c_str(), error,
                         wines ? ", every time" : "");
            return false;
        }
        const DWORD wait = 250U << attempt;
        std::printf(
            "CreateProcess failed for %s: error %lu, Wine's, not the program's; trying again in %lu ms "
            "(attempt %d of %d)\n",
            Utf8(commandLine).c_str(), error, wait, attempt + 1, kAttempts);
        std::fflush(stdout);
        Sleep(wait);
    }
}

void ReportDroppedExceptions() { SetEnvironmentVariableW(L"WINEDEBUG", L"-all,err+seh"); }

TWineReports::TWineReports() : file_(PathFromEnvironment(L"VELMORA_WINE_OUTPUT")) {
    std::fflush(stdout);
    std::fflush(stderr);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!file_.empty() && GetFileAttributesExW(file_.c_str(), GetFileExInfoStandard, &data))
        start_ = static_cast<LONGLONG>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

std::string TWineReports::Text() const {
    std::string reports;
    if (file_.empty()) return reports;
    HANDLE file = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return reports;
    LARGE_INTEGER from{};
    from.QuadPart = start_;
    if (SetFilePointerEx(file, from, nullptr, FILE_BEGIN)) {
        char chunk[4096];
        for (DWORD got = 0; ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got;) reports.append(chunk, got);
    }
    CloseHandle(file);
    return reports;
}

std::vector<std::string> TWineReports::DroppedExceptions() const {
    std::vector<std::string> dropped;
    const std::string reports = Text();
    for (std::size_t at = 0; at < reports.size();) {
        const std::size_t end = std::min(reports.find('\n', at), reports.size());
        const std::string line = reports.substr(at, end - at);
        if (line.find(":seh:") != std::string::npos && line.find("ignoring exception") != std::string::npos)
            dropped.push_back(line);
        at = end + 1;
    }
    return dropped;
}

namespace {

// Wine sets up each new process before its program runs: among it, win32u maps the table of the
// process's GDI handles, which gdi32 reads for every handle. Where that set-up failed (seen once in
// hundreds of starts, before any window: win32u's Unix half not loaded, every system call answered
// 0xC000000D), the program's first GDI call reads through a null table, a page fault at a small
// address inside gdi32, which Wine reports as unhandled. No program can cause that read itself: a
// handle of its own, however wrong, is looked up in a table that is there. The sign, or nothing.
std::string WineFailedItsStart(const std::string& reports, DWORD thread) {
    const auto* gdi32 = reinterpret_cast<const BYTE*>(GetModuleHandleW(L"gdi32.dll"));
    if (!gdi32) return {};
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(gdi32);
    const auto size = reinterpret_cast<const IMAGE_NT_HEADERS*>(gdi32 + dos->e_lfanew)->OptionalHeader.SizeOfImage;
    constexpr char kFault[] = "wine: Unhandled page fault on read access to ";
    char own[24];
    std::snprintf(own, sizeof own, "(thread %04lx)", static_cast<unsigned long>(thread));
    for (std::size_t at = reports.find(kFault); at != std::string::npos; at = reports.find(kFault, at + 1)) {
        const std::string line = reports.substr(at, reports.find('\n', at) - at);
        unsigned long long read = 0, address = 0;
        if (line.find(own) == std::string::npos ||
            std::sscanf(line.c_str() + sizeof kFault - 1, "%llx at address %llx", &read, &address) != 2)
            continue;
        const auto base = reinterpret_cast<std::uintptr_t>(gdi32);
        if (read < 0x10000 && address >= base && address - base < size) {
            char text[160];
            std::snprintf(text, sizeof text, "a read of 0x%llx at gdi32.dll+0x%llx, its handle table missing", read,
                          address - base);
            return text;
        }
    }
    return {};
}

}  // namespace

TVelmora::TVelmora(const std::wstring& exe, const std::wstring& arguments, bool waitForFocus) {
    std::wstring commandLine = L"\"" + WindowsPath(exe) + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    // A start whose process Wine failed to set up is made again, once, and said; a second one fails
    // as any start that shows no window does, and so does every other death before the window.
    for (int start = 1;; ++start) {
        const TWineReports reports;
        if (!StartProcess(commandLine, process_)) return;
        std::string seen;
        bool ended = false;
        if (WaitUntil(
                [&] {
                    for (HWND wnd : WindowsOfProcess(process_.dwProcessId)) {
                        if (IsWindowVisible(wnd) && GetWindow(wnd, GW_CHILD) && WindowText(wnd) == L"Velmora")
                            form_ = wnd;
                    }
                    ended = !form_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
                    return form_ != nullptr || ended;
                },
                20000, [] { return std::string("no visible window titled Velmora with controls"); }, seen) &&
            form_)
            break;
        const std::string wines = ended ? WineFailedItsStart(reports.Text(), process_.dwThreadId) : std::string();
        if (start == 1 && !wines.empty()) {
            std::printf(
                "%s died before its window showed, as Wine's own set-up of its process failed (%s): it is "
                "started again, once\n",
                Utf8(WindowsPath(exe)).c_str(), wines.c_str());
            std::fflush(stdout);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
            process_ = {};
            continue;
        }
        std::fprintf(stderr, "%s%s\n", ended ? "the process ended before its window showed" : seen.c_str(),
                     wines.empty() ? "" : (", again as Wine's own set-up of it failed (" + wines + ")").c_str());
        return;
    }
    // The window's own DPI: its outer width is 380 design pixels.
    RECT outer;
    GetWindowRect(form_, &outer);
    dpi_ = MulDiv(outer.right - outer.left, 96, 380);
    if (waitForFocus) {
        HWND edit1 = nullptr;
        std::string seen;
        if (!WaitUntil(
                [&] {
                    edit1 = Control("FlatEdit1");
                    return edit1 && FocusedWindow() == edit1;
                },
                20000,
                [&] { return "focus on " + Utf8(WindowText(FocusedWindow())) + ", not on the first name field"; },
                seen))
            std::fprintf(stderr, "%s\n", seen.c_str());
    }
}

TVelmora::~TVelmora() {
    if (process_.hProcess) {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, WaitBudget(10000));
        }
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
}

HWND TVelmora::Control(const char* name) const {
    const TDesignRect& design = Design(name);
    HWND found = nullptr;
    for (HWND child = GetWindow(form_, GW_CHILD); child && !found; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT rect = RectInParent(child, form_);
        const bool place = rect.left == Scale(design.left) && rect.top == Scale(design.top);
        const bool size =
            rect.right - rect.left == Scale(design.width) && rect.bottom - rect.top == Scale(design.height);
        if (place && (design.autoSized || size)) found = child;
    }
    return found;
}

HWND TVelmora::FocusedWindow() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(process_.dwThreadId, &info) ? info.hwndFocus : nullptr;
}

// The X server's focus events for the change arrive after the fact: what counts is the program's
// own view, its active window and focus.
bool TVelmora::Activate() const {
    SetForegroundWindow(form_);
    std::string seen;
    const bool active = WaitUntil(
        [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetForegroundWindow() == form_ && GetGUIThreadInfo(process_.dwThreadId, &info) &&
                   info.hwndActive == form_ && info.hwndFocus && IsChild(form_, info.hwndFocus);
        },
        5000, [&] { return "the foreground is \"" + Utf8(WindowText(GetForegroundWindow())) + "\""; }, seen);
    if (!active) std::fprintf(stderr, "the window did not become active with the focus in it: %s\n", seen.c_str());
    Settle();
    return active;
}

void TVelmora::Settle() const { WaitForInputIdle(process_.hProcess, WaitBudget(10000)); }

void Type(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (wchar_t unit : text) {
        inputs.push_back(KeyInput(0, unit, KEYEVENTF_UNICODE));
        inputs.push_back(KeyInput(0, unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    Send(inputs);
}

void Key(WORD vk, std::initializer_list<WORD> modifiers) {
    std::vector<INPUT> inputs;
    auto key = [](WORD code, DWORD flags) {
        return KeyInput(code, static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC)), flags);
    };
    for (WORD modifier : modifiers) inputs.push_back(key(modifier, 0));
    inputs.push_back(key(vk, 0));
    inputs.push_back(key(vk, KEYEVENTF_KEYUP));
    for (const auto* it = modifiers.end(); it != modifiers.begin();) inputs.push_back(key(*--it, KEYEVENTF_KEYUP));
    Send(inputs);
}

void KeyTransition(WORD vk, bool down, bool extended) {
    const DWORD flags = (down ? 0 : KEYEVENTF_KEYUP) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    std::vector<INPUT> inputs{KeyInput(vk, static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)), flags)};
    Send(inputs);
}

void Click(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    const POINT target{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    const int width = GetSystemMetrics(SM_CXSCREEN) - 1, height = GetSystemMetrics(SM_CYSCREEN) - 1;
    std::vector<INPUT> inputs(3);
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(target.x, 65535, width);
        input.mi.dy = MulDiv(target.y, 65535, height);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    // The pointer first, and the press once it has stayed there a moment. A window that opens
    // under the pointer (each test's, where the last test's pointer rests) can hear of the X
    // pointer's old place after the move, so that the press, sent in one batch with the move, was
    // now and then taken at the old place and lost.
    auto there = [&] {
        POINT now{};
        return GetCursorPos(&now) && std::abs(now.x - target.x) <= 1 && std::abs(now.y - target.y) <= 1;
    };
    for (int attempt = 0, still = 0; attempt < 5 && still < 3; ++attempt) {
        std::vector<INPUT> move{inputs[0]};
        Send(move);
        for (still = 0; still < 3 && there(); ++still) Sleep(50);
    }
    std::vector<INPUT> press{inputs[1], inputs[2]};
    Send(press);
}

bool TypeAndWait(HWND field, const std::wstring& text) {
    constexpr wchar_t kMark = L'\u2042';  // an asterism: in no name of the tests
    Type(text + kMark);
    std::string seen;
    auto marked = [&] {
        const std::wstring now = WindowText(field);
        return !now.empty() && now.back() == kMark;
    };
    if (!WaitUntil(
            marked, 10000, [&] { return Utf8(WindowText(field)); }, seen))
        return false;
    Key(VK_BACK);
    return WaitUntil([&] { return !marked(); }, 10000, [&] { return Utf8(WindowText(field)); }, seen);
}

void Paste(const std::wstring& text) {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::memcpy(GlobalLock(memory), text.c_str(), bytes);
            GlobalUnlock(memory);
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        }
        CloseClipboard();
    }
    Key('V', {VK_CONTROL});
}

bool TVelmora::Screenshot(const std::wstring& path) const { return testing_support::WriteWindowPng(form_, path); }

std::optional<DWORD> TVelmora::WaitForExit(DWORD milliseconds) const {
    if (WaitForSingleObject(process_.hProcess, WaitBudget(milliseconds)) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

long TVelmora::GdiObjects() const { return testing_support::CountGdiObjects(process_.hProcess); }

// The commit charge: the process's private memory (PrivateUsage, its twin, reads 0 under Wine).
std::size_t TVelmora::PrivateBytes() const {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(process_.hProcess, &counters, sizeof counters);
    return counters.PagefileUsage;
}

bool TVelmora::HasLoaded(const wchar_t* dll) const {
    HMODULE modules[512];
    DWORD bytes = 0;
    if (!EnumProcessModulesEx(process_.hProcess, modules, sizeof modules, &bytes, LIST_MODULES_ALL)) return false;
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
        wchar_t name[MAX_PATH] = {};
        if (GetModuleBaseNameW(process_.hProcess, modules[i], name, MAX_PATH) && lstrcmpiW(name, dll) == 0) return true;
    }
    return false;
}

void MovePointerOnce() {
    for (int corner : {8, 16}) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = input.mi.dy = MulDiv(corner, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof input);
        Sleep(WaitBudget(200));
    }
}

namespace {

// The virtual desktop at a size, once the program's own view has it; the pointer is then somewhere
// new to Wine, as on a new display, and is moved once so that the next click is not lost to that.
bool ResizeScreen(int width, int height) {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    bool changed = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL;
    std::string seen;
    changed =
        changed &&
        WaitUntil([&] { return GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height; },
                  5000, [] { return std::string(); }, seen);
    MovePointerOnce();
    return changed;
}

}  // namespace

TScreenSize::TScreenSize(int width, int height)
    : width_(GetSystemMetrics(SM_CXSCREEN)),
      height_(GetSystemMetrics(SM_CYSCREEN)),
      changed_(ResizeScreen(width, height)) {}

TScreenSize::~TScreenSize() {
    if (!ResizeScreen(width_, height_))
        std::fprintf(stderr, "the virtual desktop did not go back to %dx%d\n", width_, height_);
}

TWinEventListener::TWinEventListener(DWORD processId, DWORD event)
    : processId_(processId), event_(event), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    InitializeCriticalSection(&lock_);
    thread_ = CreateThread(nullptr, 0, &TWinEventListener::Listen, this, 0, &threadId_);
    WaitForSingleObject(ready_, 10000);
}

TWinEventListener::~TWinEventListener() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    CloseHandle(ready_);
    DeleteCriticalSection(&lock_);
}

std::vector<HWND> TWinEventListener::Heard() const {
    EnterCriticalSection(&lock_);
    std::vector<HWND> heard = heard_;
    LeaveCriticalSection(&lock_);
    return heard;
}

namespace {
TWinEventListener* listening = nullptr;  // the hook's callback has no context of its own
}

DWORD WINAPI TWinEventListener::Listen(void* self) {
    auto& listener = *static_cast<TWinEventListener*>(self);
    listening = &listener;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
    HWINEVENTHOOK hook = SetWinEventHook(listener.event_, listener.event_, nullptr, &TWinEventListener::Hear,
                                         listener.processId_, 0, WINEVENT_OUTOFCONTEXT);
    SetEvent(listener.ready_);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    if (hook) UnhookWinEvent(hook);
    listening = nullptr;
    return 0;
}

void CALLBACK TWinEventListener::Hear(HWINEVENTHOOK, DWORD, HWND wnd, LONG object, LONG child, DWORD, DWORD) {
    if (!listening || object != OBJID_CLIENT || child != CHILDID_SELF) return;
    EnterCriticalSection(&listening->lock_);
    listening->heard_.push_back(wnd);
    LeaveCriticalSection(&listening->lock_);
}

std::vector<HWND> TVelmora::TopLevelWindows() const { return WindowsOfProcess(process_.dwProcessId); }

std::vector<HWND> TVelmora::TaskbarButtons() const {
    std::vector<HWND> buttons;
    for (HWND wnd : WindowsOfProcess(process_.dwProcessId)) {
        if (IsWindowVisible(wnd) && !GetWindow(wnd, GW_OWNER) &&
            !(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
            buttons.push_back(wnd);
    }
    return buttons;
}

int TVelmora::WindowCount() const {
    int count = 0;
    for (HWND wnd : WindowsOfProcess(process_.dwProcessId)) {
        std::vector<HWND> children;
        EnumChildWindows(wnd, CollectWindow, reinterpret_cast<LPARAM>(&children));
        count += 1 + static_cast<int>(children.size());
    }
    return count;
}

TAccessible AccessibleOf(HWND wnd) {
    // mingw-w64's IID_IAccessible symbol is answered with E_NOINTERFACE under Wine: spell it out.
    static constexpr IID kIAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    TAccessible result;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* accessible = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(wnd, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                             reinterpret_cast<void**>(&accessible))) &&
        accessible) {
        result.found = true;
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR name = nullptr;
        if (accessible->get_accName(self, &name) == S_OK && name) result.name.assign(name, SysStringLen(name));
        SysFreeString(name);
        VARIANT role;
        VariantInit(&role);
        if (SUCCEEDED(accessible->get_accRole(self, &role)) && role.vt == VT_I4) result.role = role.lVal;
        VariantClear(&role);
        accessible->Release();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}

std::wstring ExePath() { return PathFromEnvironment(L"VELMORA_EXE"); }

std::vector<std::string> ReadLines(const std::wstring& file) {
    std::vector<std::string> lines;
    FILE* in = _wfopen(file.c_str(), L"rb");
    if (!in) return lines;
    std::string line;
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    std::fclose(in);
    return lines;
}

std::vector<std::string> BrowserLog() {
    const std::wstring path = PathFromEnvironment(L"VELMORA_BROWSER_LOG");
    return path.empty() ? std::vector<std::string>() : ReadLines(path);
}

std::vector<std::string> WaitForBrowserLog(std::size_t count) {
    std::string seen;
    WaitUntil([&] { return BrowserLog().size() >= count; }, 30000, [] { return std::string(); }, seen);
    Sleep(WaitBudget(1500));
    return BrowserLog();
}

std::string ExpectedExitPage() {
    return std::string("http://") + VELMORA_EXIT_HOST + "/suanming/qinglv/index.asp?tavu";
}

}  // namespace e2e
