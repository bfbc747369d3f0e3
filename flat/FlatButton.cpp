#include "flat/FlatButton.h"

#include <commctrl.h>

#include "flat/FlatUtils.h"

namespace flat {

vcl::TWinControl::TCreateParams TFlatButton::CreateParams() const { return {L"BUTTON", BS_OWNERDRAW, 0}; }

void TFlatButton::SetCaption(std::wstring_view caption) { SetText(caption); }

void TFlatButton::Click() {
    if (OnClick) vcl::InvokeEvent([this] { OnClick(*this); });
}

// The system's own press (Space, should the button ever hold the focus) arrives as BN_CLICKED.
void TFlatButton::Command(UINT notifyCode) {
    if (notifyCode == BN_CLICKED) Click();
}

bool TFlatButton::PointerInside(LPARAM lp) const noexcept {
    RECT client;
    GetClientRect(Handle(), &client);
    const POINT point{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    return PtInRect(&client, point) != FALSE;
}

bool TFlatButton::DrawItem(const DRAWITEMSTRUCT& item) noexcept {
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    const bool hot = hovering_ || pressed_;
    SetDCBrushColor(dc, FlatColor(pressed_    ? TFlatColor::ButtonPressedFace
                                  : hovering_ ? TFlatColor::ButtonHoverFace
                                              : TFlatColor::ButtonFace));
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(dc, FlatColor(hot ? TFlatColor::FocusBorder : TFlatColor::Border));
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    HGDIOBJ previous = SelectObject(dc, FontHandle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, FlatColor(hot ? TFlatColor::ButtonHotText : TFlatColor::ButtonText));
    if (pressed_) OffsetRect(&rect, 1, 1);
    DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &rect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    if (item.itemState & ODS_FOCUS) {
        InflateRect(&rect, -3, -3);
        DrawFocusRect(dc, &rect);
    }
    return true;
}

// The system's button would take the focus on a press and draw its own pressed state; the mouse
// and the state messages are ours, everything else (text, font, accessibility) is the system's.
LRESULT TFlatButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;  // DrawItem fills every pixel
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the class has CS_DBLCLKS: a quick second click is a press too
        SetCapture(Handle());
        tracking_ = pressed_ = true;
        Redraw();
        return 0;
    case WM_MOUSEMOVE: {
        bool changed = BeginHover(Handle(), hovering_);
        if (tracking_ && pressed_ != PointerInside(lp)) {
            pressed_ = !pressed_;
            changed = true;
        }
        if (changed) Redraw();
        return 0;
    }
    case WM_LBUTTONUP: {
        const bool click = tracking_ && PointerInside(lp);
        tracking_ = false;
        if (GetCapture() == Handle()) ReleaseCapture();  // WM_CAPTURECHANGED resets the pressed look
        if (click) Click();
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Capture can go while the button is held (activation settling, a window popping up).
        // The press stays armed: a release over the button still clicks, one elsewhere does not.
        pressed_ = false;
        Redraw();
        return 0;
    case WM_MOUSELEAVE:
        hovering_ = false;
        if (GetCapture() != Handle()) tracking_ = false;  // left while not captured: abandoned
        Redraw();
        return 0;
    case BM_CLICK:  // also what accessibility clients send for "press"
        Click();
        return 0;
    case BM_GETSTATE:
        return (pressed_ ? BST_PUSHED : 0) | (hovering_ ? BST_HOT : 0);
    case BM_SETSTATE:
    case BM_SETSTYLE:  // owner-drawn it stays: never made the default button
        return 0;
    case WM_GETDLGCODE:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    default:
        break;
    }
    return DefaultProc(msg, wp, lp);
}

}  // namespace flat
