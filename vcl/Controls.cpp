#include "vcl/Controls.h"

#include <commctrl.h>

namespace vcl {
namespace {
constexpr UINT_PTR kSubclassId = 1;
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

void TWinControl::DestroyHandle() noexcept {
    if (handle_) DestroyWindow(handle_);  // WM_NCDESTROY clears handle_
    handle_ = nullptr;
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

void TWinControl::ApplyDpi() {
    ReplaceOwnFont();
    ApplyBounds();
}

void TWinControl::CreateHandle(int id) {
    const TCreateParams params = CreateParams();
    DWORD style = params.Style | WS_CHILD | WS_VISIBLE | (tabStop_ ? WS_TABSTOP : 0);
    ReplaceOwnFont();  // first: an auto-sized label is measured in it
    const RECT rect = PixelBounds();
    HWND wnd = CreateWindowExW(params.ExStyle, params.ClassName, text_.c_str(), style, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, Parent()->Handle(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!wnd) return;
    handle_ = wnd;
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

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) noexcept { return DefaultProc(msg, wp, lp); }

LRESULT TWinControl::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return DefSubclassProc(handle_, msg, wp, lp);
}

LRESULT CALLBACK TWinControl::SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                           DWORD_PTR ref) noexcept {
    auto* self = reinterpret_cast<TWinControl*>(ref);
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(wnd, &TWinControl::SubclassProc, id);
        self->HandleDestroyed();
        return DefSubclassProc(wnd, msg, wp, lp);
    }
    return self->WndProc(msg, wp, lp);
}

}  // namespace vcl
