#include "flat/FlatEdit.h"

#include "flat/FlatUtils.h"

namespace flat {

// No WS_BORDER: an EDIT given one drops it and paints a border of its own inside its client area,
// over any frame of ours. The one-pixel frame is a non-client area of our own instead.
vcl::TWinControl::TCreateParams TFlatEdit::CreateParams() const { return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL, 0}; }

// EM_SETLIMITTEXT 0 lifts the EDIT's default limit of 32,767 characters to the maximum. The frame
// is asked for again once WM_NCCALCSIZE reaches us (the first came before the subclass).
void TFlatEdit::HandleCreated() {
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
    Subclass();
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

COLORREF TFlatEdit::BorderColor() const noexcept {
    if (focused_) return FlatColor(TFlatColor::FocusBorder);
    return FlatColor(hovering_ ? TFlatColor::HoverBorder : TFlatColor::Border);
}

COLORREF TFlatEdit::FaceColor() const noexcept {
    return focused_ ? FlatColor(TFlatColor::FocusFace) : vcl::ColorToRGB(colorFlat_);
}

LRESULT TFlatEdit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NCCALCSIZE: {  // the system copies the rectangle in from another process
        const LRESULT result = DefaultProc(msg, wp, lp);
        if (lp) InflateRect(reinterpret_cast<RECT*>(lp), -1, -1);  // rgrc[0] when wp is TRUE: the first member
        return result;
    }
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
