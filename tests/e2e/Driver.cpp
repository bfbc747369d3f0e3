#include "tests/e2e/Driver.h"

#include <oleacc.h>
#include <psapi.h>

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
std::vector<HWND> TopLevelWindows(DWORD pid) {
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

TVelmora::TVelmora(const std::wstring& exe, const std::wstring& arguments, bool waitForFocus) {
    std::wstring commandLine = L"\"" + WindowsPath(exe) + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_)) {
        std::fprintf(stderr, "CreateProcess failed for %s: error %lu\n", Utf8(commandLine).c_str(), GetLastError());
        return;
    }
    std::string seen;
    if (!WaitUntil(
            [&] {
                for (HWND wnd : TopLevelWindows(process_.dwProcessId)) {
                    if (IsWindowVisible(wnd) && GetWindow(wnd, GW_CHILD) && WindowText(wnd) == L"Velmora") form_ = wnd;
                }
                return form_ != nullptr;
            },
            20000, [] { return std::string("no visible window titled Velmora with controls"); }, seen)) {
        std::fprintf(stderr, "%s\n", seen.c_str());
        return;
    }
    // The window's own DPI: its outer width is 380 design pixels.
    RECT outer;
    GetWindowRect(form_, &outer);
    dpi_ = MulDiv(outer.right - outer.left, 96, 380);
    if (waitForFocus) {
        HWND edit1 = nullptr;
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

void TVelmora::Activate() const {
    SetForegroundWindow(form_);
    std::string seen;
    WaitUntil([&] { return GetForegroundWindow() == form_; }, 5000, [] { return std::string(); }, seen);
    Sleep(WaitBudget(300));  // the X server's focus events for the change arrive after the fact
}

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

void Click(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    const int width = GetSystemMetrics(SM_CXSCREEN) - 1, height = GetSystemMetrics(SM_CYSCREEN) - 1;
    std::vector<INPUT> inputs(3);
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(x, 65535, width);
        input.mi.dy = MulDiv(y, 65535, height);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    Send(inputs);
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

std::vector<HWND> TVelmora::TaskbarButtons() const {
    std::vector<HWND> buttons;
    for (HWND wnd : TopLevelWindows(process_.dwProcessId)) {
        if (IsWindowVisible(wnd) && !GetWindow(wnd, GW_OWNER) &&
            !(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
            buttons.push_back(wnd);
    }
    return buttons;
}

int TVelmora::WindowCount() const {
    int count = 0;
    for (HWND wnd : TopLevelWindows(process_.dwProcessId)) {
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
