#include "tests/fuzz/Targets.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "tests/common/MessageBoxes.h"

namespace fuzz {

using e2e::TVelmora;
using e2e::WaitBudget;

TTarget::TTarget(const std::wstring& exe) : app_(std::make_unique<TVelmora>(exe)) {
    if (!app_->Form()) return;
    windows_.wnd[0] = app_->Form();
    for (int i = 0; i < 10; ++i) windows_.wnd[1 + i] = app_->Control(e2e::kDesign[i].name);
    windows_.wnd[kTaskbar] = app_->TaskbarWindow();
}

bool TTarget::Started() const {
    return std::all_of(std::begin(windows_.wnd), std::end(windows_.wnd), [](HWND wnd) { return wnd != nullptr; });
}

namespace {

bool PressesAButton(UINT msg) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

}  // namespace

// A mouse button pressed on a control is let go again at once, as the system lets it go when
// another window takes the mouse (WM_CANCELMODE). Held, it starts the control's own timer (an
// edit's scrolling while the mouse is down), whose ticks come by the clock, not by the stream: a
// death they cause depends on the moment and cannot come again on purpose. A WM_TIMER in the
// stream reaches the same code at a moment the stream chooses.
void TTarget::Send(const TMessage& m) const {
    WPARAM wp = m.wpWindow >= 0 ? reinterpret_cast<WPARAM>(windows_.wnd[m.wpWindow]) : m.wp;
    LPARAM lp = m.lpWindow >= 0 ? reinterpret_cast<LPARAM>(windows_.wnd[m.lpWindow]) : m.lp;
    const auto payload = std::make_unique<TPayload>(m, windows_, wp, lp);
    HWND target = windows_.wnd[m.target];
    DWORD_PTR result = 0;
    if (m.post)
        PostMessageW(target, m.msg, wp, lp);
    else
        SendMessageTimeoutW(target, m.msg, wp, lp, SMTO_ABORTIFHUNG, WaitBudget(2000), &result);
    if (!PressesAButton(m.msg)) return;
    if (m.post)
        PostMessageW(target, WM_CANCELMODE, 0, 0);
    else
        SendMessageTimeoutW(target, WM_CANCELMODE, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(2000), &result);
}

// A fault in a message sent from another process can be caught and passed over by the system; one
// in a message the program's own loop dispatches ends it. So a posted message goes first, and is
// given time to be handled.
std::optional<std::string> TTarget::Death() const {
    PostMessageW(windows_.wnd[0], WM_NULL, 0, 0);
    WaitForInputIdle(app_->Process(), WaitBudget(2000));
    if (const auto code = app_->WaitForExit(0)) {
        char text[64];
        std::snprintf(text, sizeof text, "ended with exit code 0x%lx", static_cast<unsigned long>(*code));
        return std::string(text);
    }
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(windows_.wnd[0], WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result)) {
        if (auto hang = Hang()) return hang;
    }
    if (ErrorBox()) return std::string("shows an error box");
    // Wine drops an exception that leaves a window procedure; the program would run on broken. Its
    // report begins with the id of the thread, this process's own (its windows' thread).
    char thread[16];
    std::snprintf(thread, sizeof thread, "%04lx:", static_cast<unsigned long>(app_->ThreadId()));
    for (const std::string& dropped : reports_.DroppedExceptions())
        if (dropped.rfind(thread, 0) == 0) return "had an exception dropped by Wine (" + dropped + ")";
    return std::nullopt;
}

std::wstring TTarget::Press() const {
    DWORD_PTR result = 0;
    for (int field : {7, 8}) {
        SendMessageTimeoutW(windows_.wnd[field], WM_SETTEXT, 0,
                            reinterpret_cast<LPARAM>(field == 7 ? L"张三" : L"李四"), SMTO_ABORTIFHUNG,
                            WaitBudget(5000), &result);
    }
    SendMessageTimeoutW(windows_.wnd[9], BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result);
    return e2e::WindowText(windows_.wnd[5]);
}

// The system calls a thread hung once it has taken no message for five seconds, which a busy
// machine can make of a live one; and one that starves every program (a load of four times its
// cores, seen here) can hold one off for longer than half a minute. A hang is a target that half
// a minute more does not bring back while the machine keeps up: while the desktop's window (Wine's
// explorer, served by the same Wine server) is slow to answer too, it is given half a minute more,
// up to ten minutes in all.
std::optional<std::string> TTarget::Hang() const {
    for (int round = 0; round < 20; ++round) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(windows_.wnd[0], WM_NULL, 0, 0, SMTO_NORMAL, WaitBudget(30000), &result))
            return std::nullopt;
        if (!IsWindow(windows_.wnd[0])) return std::string("lost its window");
        const ULONGLONG asked = GetTickCount64();
        const bool keepsUp =
            SendMessageTimeoutW(GetDesktopWindow(), WM_NULL, 0, 0, SMTO_NORMAL, WaitBudget(1000), &result) != 0 &&
            GetTickCount64() - asked < WaitBudget(1000);
        if (keepsUp) break;
    }
    return std::string("stopped answering");
}

bool TTarget::ErrorBox() const { return testing_support::FindMessageBox(GetProcessId(app_->Process())) != nullptr; }

}  // namespace fuzz
