#include "vcl/Guard.h"

#include <algorithm>
#include <vector>

#include "vcl/Screen.h"

namespace vcl {
namespace {

// Which object each window of ours belongs to: this process's own table, a dozen rows at most.
struct TBinding {
    HWND wnd;
    TWinControl* control;
};
std::vector<TBinding> bindings;

// The window this thread is inside CreateWindowEx for, bound at its first message.
struct TCreation {
    TWinControl* control = nullptr;
    DWORD thread = 0;
    HWND wnd = nullptr;
} creation;

// Only the system makes these messages, and it sends them on the window's own thread; a word-break
// procedure, a function to call, only this program's own code gives an edit, by a call. Posted,
// they are another program's: no loop on the thread (ours, a message box's, the system's move,
// size and menu loops) gets to dispatch them.
HHOOK postedFilter = nullptr;

LRESULT CALLBACK DropPostedSystemMessages(int code, WPARAM wp, LPARAM lp) noexcept {
    if (code == HC_ACTION) {
        auto& msg = *reinterpret_cast<MSG*>(lp);
        switch (msg.message) {
        case WM_NCCREATE:
        case WM_CREATE:
        case WM_DESTROY:
        case WM_NCDESTROY:
        case kDpiChangedMessage:
        case EM_SETWORDBREAKPROC:
            msg.message = WM_NULL;
            break;
        default:
            break;
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

bool SentFromOtherThread() noexcept { return InSendMessageEx(nullptr) != ISMEX_NOSEND; }

std::optional<LRESULT> Refusal(UINT msg, WPARAM wp, bool creating, TWindowKind kind) noexcept {
    switch (msg) {
    case WM_NCCREATE:  // a live window is not created again, whatever another's CREATESTRUCT holds
        if (!creating) return TRUE;
        break;
    case WM_CREATE:
        if (!creating) return 0;
        break;
    case WM_DESTROY:  // a window is destroyed only on its own thread
    case WM_NCDESTROY:
    case EM_SETWORDBREAKPROC:  // a function to call: only this program's own code can name one
        if (SentFromOtherThread()) return 0;
        break;
    case WM_CLOSE:
        if (kind == TWindowKind::Control) return 0;
        break;
    case kDpiChangedMessage: {
        // Windows sends a dpi it can set, the same in both halves of wParam.
        const int dpi = LOWORD(wp);
        if (wp != MAKEWPARAM(dpi, dpi) || dpi < kMinDpi || dpi > kMaxDpi) return 0;
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

void ReserveBinding() { bindings.reserve(bindings.size() + 1); }

TWinControl* BoundTo(HWND wnd) noexcept {
    for (const TBinding& binding : bindings)
        if (binding.wnd == wnd) return binding.control;
    return nullptr;
}

void BindWindow(HWND wnd, TWinControl* control) noexcept {
    if (bindings.empty() && !postedFilter)
        postedFilter = SetWindowsHookExW(WH_GETMESSAGE, &DropPostedSystemMessages, nullptr, GetCurrentThreadId());
    bindings.push_back({wnd, control});  // reserved by ReserveBinding
}

void UnbindControl(const TWinControl* control) noexcept {
    std::erase_if(bindings, [control](const TBinding& binding) { return binding.control == control; });
    if (bindings.empty() && postedFilter) {
        UnhookWindowsHookEx(postedFilter);
        postedFilter = nullptr;
    }
}

void BeginCreating(TWinControl* control) noexcept { creation = {control, GetCurrentThreadId(), nullptr}; }

void EndCreating() noexcept { creation = {}; }

TWinControl* FirstMessageOfCreation(HWND wnd) noexcept {
    if (!creation.control || creation.wnd || creation.thread != GetCurrentThreadId() || SentFromOtherThread())
        return nullptr;
    creation.wnd = wnd;
    return creation.control;
}

bool IsCreating(HWND wnd) noexcept { return wnd && creation.wnd == wnd && creation.thread == GetCurrentThreadId(); }

}  // namespace vcl
