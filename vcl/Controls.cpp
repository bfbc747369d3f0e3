#include "vcl/Controls.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace vcl {
namespace {

constexpr UINT_PTR kSubclassId = 1;

// Which object each window of ours belongs to: this process's own table, a dozen rows at most.
struct TBinding {
    HWND wnd;
    TWinControl* control;
};
std::vector<TBinding> bindings;

TWinControl* Find(HWND wnd) noexcept {
    for (const TBinding& binding : bindings)
        if (binding.wnd == wnd) return binding.control;
    return nullptr;
}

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

TCreateWindow createWindow = &CreateWindowExW;

}  // namespace

bool SentFromOtherThread() noexcept { return InSendMessageEx(nullptr) != ISMEX_NOSEND; }

void SetCreateWindowFunction(TCreateWindow create) noexcept { createWindow = create ? create : &CreateWindowExW; }

HWND CreateWindowThroughSeam(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                             int width, int height, HWND parent, HMENU menu, void* param) noexcept {
    return createWindow(exStyle, className, text, style, x, y, width, height, parent, menu, GetModuleHandleW(nullptr),
                        param);
}

const TFont& TControl::Font() const noexcept {
    const TControl* control = this;
    while (control->parentFont_ && control->parent_) control = control->parent_;
    return control->font_;
}

TColor TControl::Color() const noexcept {
    const TControl* control = this;
    while (control->parentColor_ && control->parent_) control = control->parent_;
    return control->color_;
}

void TControl::SetBounds(const TBounds& bounds) { bounds_ = bounds; }

void TControl::SetFont(const TFont& font) {
    font_ = font;
    parentFont_ = false;
}

void TControl::SetColor(TColor color) {
    color_ = color;
    parentColor_ = false;
}

TWinControl::~TWinControl() { DestroyHandle(); }

// WM_NCDESTROY lets go of the window; where the system did not tell us (a control that is not
// subclassed), the object lets go itself.
void TWinControl::DestroyHandle() noexcept {
    if (HWND wnd = handle_) {
        DestroyWindow(wnd);
        if (handle_ == wnd) ForgetWindow();
    }
}

HWND TWinControl::CreateBoundWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style,
                                    const RECT& rect, HWND parent, HMENU menu) {
    bindings.reserve(bindings.size() + 1);  // binding, inside the system's call, allocates nothing
    creation = {this, GetCurrentThreadId(), nullptr};
    HWND wnd = CreateWindowThroughSeam(exStyle, className, text, style, rect.left, rect.top, rect.right - rect.left,
                                       rect.bottom - rect.top, parent, menu, nullptr);
    creation = {};
    if (!wnd) {
        const DWORD error = GetLastError();
        if (handle_) ForgetWindow();
        throw EOSError("\u65E0\u6CD5\u521B\u5EFA\u7A97\u53E3\u3002", error);  // "the window cannot be created."
    }
    if (handle_ != wnd) Bind(wnd);  // a class of the system's: no message of it reached us
    return wnd;
}

TWinControl* TWinControl::BoundControl(HWND wnd) noexcept {
    if (TWinControl* control = Find(wnd)) return control;
    // The window's first message (WM_GETMINMAXINFO or WM_NCCREATE) arrives inside CreateWindowEx,
    // on the creating thread, as a call of the system's, not as anyone's sent message.
    if (creation.control && !creation.wnd && creation.thread == GetCurrentThreadId() && !SentFromOtherThread()) {
        creation.wnd = wnd;
        creation.control->Bind(wnd);
        return creation.control;
    }
    return nullptr;
}

bool TWinControl::Creating(HWND wnd) noexcept {
    return wnd && creation.wnd == wnd && creation.thread == GetCurrentThreadId();
}

void TWinControl::Bind(HWND wnd) noexcept {
    // A window of ours long gone whose handle the system has given again: its object lets go.
    if (TWinControl* stale = Find(wnd)) stale->ForgetWindow();
    if (bindings.empty() && !postedFilter)
        postedFilter = SetWindowsHookExW(WH_GETMESSAGE, &DropPostedSystemMessages, nullptr, GetCurrentThreadId());
    bindings.push_back({wnd, this});  // reserved by CreateBoundWindow
    handle_ = wnd;
}

void TWinControl::ForgetWindow() noexcept {
    std::erase_if(bindings, [this](const TBinding& binding) { return binding.control == this; });
    if (bindings.empty() && postedFilter) {
        UnhookWindowsHookEx(postedFilter);
        postedFilter = nullptr;
    }
    handle_ = nullptr;
    subclassed_ = false;
}

std::wstring TWinControl::Text() const {
    if (!handle_) return text_;
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(handle_)) + 1, L'\0');
    const int copied = GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

void TWinControl::SetText(std::wstring_view text) {
    text_.assign(text);
    if (handle_) SetWindowTextW(handle_, text_.c_str());
}

void TWinControl::SetBounds(const TBounds& bounds) {
    TControl::SetBounds(bounds);
    ApplyBounds();
}

void TWinControl::SetFont(const TFont& font) {
    TControl::SetFont(font);
    if (handle_) ReplaceOwnFont();
}

int TWinControl::Dpi() const noexcept { return Parent() ? Parent()->Dpi() : 96; }

HFONT TWinControl::FontHandle() const noexcept {
    if (parentFont_ && Parent()) return Parent()->FontHandle();
    return ownFont_;
}

void TWinControl::ReplaceOwnFont() {
    ownFont_ = parentFont_ ? nullptr : RealiseFont(font_);
    if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), IsWindowVisible(handle_));
}

RECT TWinControl::PixelBounds() const noexcept {
    const int left = Scale(bounds_.Left), top = Scale(bounds_.Top);
    return {left, top, left + Scale(bounds_.Width), top + Scale(bounds_.Height)};
}

void TWinControl::ApplyBounds() noexcept {
    if (!handle_) return;
    const RECT rect = PixelBounds();
    SetWindowPos(handle_, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::ApplyDpi() noexcept {
    ownFont_ = parentFont_ ? nullptr : RealisedFont(font_);
    if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), IsWindowVisible(handle_));
    ApplyBounds();
}

void TWinControl::CreateHandle(int id) {
    const TCreateParams params = CreateParams();
    DWORD style = params.Style | WS_CHILD | WS_VISIBLE | (tabStop_ ? WS_TABSTOP : 0);
    ReplaceOwnFont();  // first: an auto-sized label is measured in it
    HWND wnd = CreateBoundWindow(params.ExStyle, params.ClassName, text_.c_str(), style, PixelBounds(),
                                 Parent()->Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), FALSE);
    HandleCreated();
}

void TWinControl::Subclass() noexcept {
    if (handle_ && !subclassed_)
        subclassed_ = SetWindowSubclass(handle_, &TWinControl::SubclassProc, kSubclassId,
                                        reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

HBRUSH TWinControl::CtlColor(HDC dc) noexcept {
    const COLORREF face = ThemeColor(FaceColor(), COLOR_WINDOW);
    SetTextColor(dc, ThemeColor(ColorToRGB(Font().Color), COLOR_WINDOWTEXT));
    SetBkColor(dc, face);
    SetDCBrushColor(dc, face);
    return static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) { return DefaultProc(msg, wp, lp); }

LRESULT TWinControl::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return DefSubclassProc(handle_, msg, wp, lp);
}

LRESULT TWinControl::Dispatch(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    try {
        return WndProc(msg, wp, lp);
    } catch (...) {
        ShowException();
    }
    return DefaultProc(msg, wp, lp);
}

// The object comes from this process's table, not from the reference data. A subclassed control
// has long been created, and is closed only with its form: a WM_NCCREATE, WM_CREATE or WM_CLOSE
// is another program's, and so is a WM_DESTROY or WM_NCDESTROY sent from another thread.
LRESULT CALLBACK TWinControl::SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                           DWORD_PTR /*ref*/) noexcept {
    TWinControl* self = Find(wnd);
    if (!self) return DefSubclassProc(wnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CREATE:
    case WM_CLOSE:
        return 0;
    case WM_DESTROY:
        if (SentFromOtherThread()) return 0;
        break;
    case WM_NCDESTROY:
        if (SentFromOtherThread()) return 0;
        RemoveWindowSubclass(wnd, &TWinControl::SubclassProc, id);
        self->ForgetWindow();
        return DefSubclassProc(wnd, msg, wp, lp);
    default:
        break;
    }
    return self->Dispatch(msg, wp, lp);
}

}  // namespace vcl
