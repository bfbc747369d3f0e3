#include "vcl/Controls.h"

#include <commctrl.h>

namespace vcl {
namespace {

constexpr UINT_PTR kSubclassId = 1;

TCreateWindow createWindow = &CreateWindowExW;

}  // namespace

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
    ReserveBinding();  // binding, inside the system's call, allocates nothing
    BeginCreating(this);
    HWND wnd = CreateWindowThroughSeam(exStyle, className, text, style, rect.left, rect.top, rect.right - rect.left,
                                       rect.bottom - rect.top, parent, menu, nullptr);
    EndCreating();
    if (!wnd) {
        const DWORD error = GetLastError();
        if (handle_) ForgetWindow();
        throw EOSError("\u65E0\u6CD5\u521B\u5EFA\u7A97\u53E3\u3002", error);  // "the window cannot be created."
    }
    if (handle_ != wnd) Bind(wnd);  // a class of the system's: no message of it reached us
    return wnd;
}

TWinControl* TWinControl::BoundControl(HWND wnd) noexcept {
    if (TWinControl* control = BoundTo(wnd)) return control;
    TWinControl* created = FirstMessageOfCreation(wnd);
    if (created) created->Bind(wnd);
    return created;
}

void TWinControl::Bind(HWND wnd) noexcept {
    // A window of ours long gone whose handle the system has given again: its object lets go.
    if (TWinControl* stale = BoundTo(wnd)) stale->ForgetWindow();
    BindWindow(wnd, this);
    handle_ = wnd;
}

void TWinControl::ForgetWindow() noexcept {
    UnbindControl(this);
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

bool TWinControl::KeyDown(WPARAM key, LPARAM flags) noexcept {
    // A virtual-key code is a byte; another program may post any number.
    if (!OnKeyDown || composing_ || key > 0xFF) return false;
    const TShiftState shift = (GetKeyState(VK_SHIFT) < 0 ? ssShift : 0) | (GetKeyState(VK_CONTROL) < 0 ? ssCtrl : 0) |
                              (GetKeyState(VK_MENU) < 0 ? ssAlt : 0) | ((HIWORD(flags) & KF_REPEAT) ? ssRepeat : 0);
    auto code = static_cast<unsigned short>(key);
    InvokeEvent([&] { OnKeyDown(*this, code, shift); });
    return code == 0;
}

LRESULT TWinControl::Dispatch(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    // The messages Windows sends while an input method composes in the window: from the first
    // letter to the key that confirms or cancels them. The focus going away ends it too.
    if (msg == WM_IME_STARTCOMPOSITION)
        composing_ = true;
    else if (msg == WM_IME_ENDCOMPOSITION || msg == WM_KILLFOCUS)
        composing_ = false;
    try {
        return WndProc(msg, wp, lp);
    } catch (...) {
        ShowException();
    }
    return DefaultProc(msg, wp, lp);
}

// The object comes from this process's table, not from the reference data. A subclassed control
// has long been created, and closes only with its form: the guard's refusals come first.
LRESULT CALLBACK TWinControl::SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                           DWORD_PTR /*ref*/) noexcept {
    TWinControl* self = BoundTo(wnd);
    if (!self) return DefSubclassProc(wnd, msg, wp, lp);
    if (const auto refused = Refusal(msg, wp, false, TWindowKind::Control)) return *refused;
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(wnd, &TWinControl::SubclassProc, id);
        self->ForgetWindow();
        return DefSubclassProc(wnd, msg, wp, lp);
    }
    return self->Dispatch(msg, wp, lp);
}

}  // namespace vcl
