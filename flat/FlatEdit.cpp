#include "flat/FlatEdit.h"

#include "flat/FlatUtils.h"

namespace flat {

vcl::TWinControl::TCreateParams TFlatEdit::CreateParams() const {
    return {L"EDIT", WS_BORDER | ES_LEFT | ES_AUTOHSCROLL, 0};
}

// EM_SETLIMITTEXT 0 lifts the EDIT's default limit of 32,767 characters to the maximum.
void TFlatEdit::HandleCreated() { SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0); }

COLORREF TFlatEdit::BorderColor() const noexcept {
    if (focused_) return kFocusBorderColor;
    return hovering_ ? kHoverBorderColor : kBorderColor;
}

COLORREF TFlatEdit::FaceColor() const noexcept {
    return focused_ ? kFocusFaceColor : vcl::ColorToRGB(colorFlat_);
}

LRESULT TFlatEdit::WndProc(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    switch (msg) {
    case WM_NCPAINT: {
        const LRESULT result = DefaultProc(msg, wp, lp);
        DrawFlatFrame(Handle(), BorderColor());
        return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        focused_ = msg == WM_SETFOCUS;
        const LRESULT result = DefaultProc(msg, wp, lp);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return result;
    }
    case WM_MOUSEMOVE:
        if (BeginHover(Handle(), hovering_)) DrawFlatFrame(Handle(), BorderColor());
        break;
    case WM_MOUSELEAVE:
        hovering_ = false;
        DrawFlatFrame(Handle(), BorderColor());
        break;
    default:
        break;
    }
    return DefaultProc(msg, wp, lp);
}

}  // namespace flat
