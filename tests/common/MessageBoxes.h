#pragma once
// Message boxes, as the tests find and read them: a program's own or another's.

#include <windows.h>

#include <string>

namespace testing_support {

// A window's text through WM_GETTEXT, which reaches a control of another thread or process.
inline std::wstring TextOf(HWND wnd) {
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(wnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

struct TBoxSearch {
    DWORD pid;
    HWND box;
};

inline BOOL CALLBACK FindBoxOf(HWND wnd, LPARAM lp) {
    auto& search = *reinterpret_cast<TBoxSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    wchar_t name[16] = {};
    GetClassNameW(wnd, name, 16);
    if (owner == search.pid && IsWindowVisible(wnd) && lstrcmpW(name, L"#32770") == 0) search.box = wnd;
    return search.box == nullptr;
}

// A visible message box of the process (a window of the dialog class), or nullptr.
inline HWND FindMessageBox(DWORD pid) {
    TBoxSearch search{pid, nullptr};
    EnumWindows(&FindBoxOf, reinterpret_cast<LPARAM>(&search));
    return search.box;
}

// The same among the windows of one thread of the process: far fewer to ask about than the whole
// desktop's, for a check made every few messages.
inline HWND FindMessageBoxOfThread(DWORD pid, DWORD thread) {
    TBoxSearch search{pid, nullptr};
    EnumThreadWindows(thread, &FindBoxOf, reinterpret_cast<LPARAM>(&search));
    return search.box;
}

// The system's words for an error code, as a box of the layer's shows them: no line break after.
inline std::wstring SystemWords(DWORD code) {
    wchar_t words[256] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, words, 256, nullptr);
    std::wstring text = words;
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    return text;
}

// The box as "title: text", the text being its static controls'.
inline std::wstring MessageBoxText(HWND box) {
    std::wstring text = TextOf(box) + L": ";
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (lstrcmpiW(name, L"Static") == 0) text += TextOf(child);
    }
    return text;
}

// Whether the box shows both its title and its text yet: on a machine under load (the emulated
// route above all) a box is there before its thread answers for its texts, and TextOf gives up
// after five seconds.
inline bool ShowsItsTexts(HWND box) {
    const std::wstring title = TextOf(box);
    return !title.empty() && MessageBoxText(box).size() > title.size() + 2;
}

}  // namespace testing_support
