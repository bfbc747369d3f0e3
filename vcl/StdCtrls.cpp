#include "vcl/StdCtrls.h"

namespace vcl {

TWinControl::TCreateParams TLabel::CreateParams() const {
    return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
}

void TLabel::SetCaption(std::wstring_view caption) {
    SetText(caption);
    if (autoSize_) ApplyBounds();
}

// An auto-sized label fits its caption in its font at the current DPI; its place stays designed.
// It is measured before its window exists, so that the window is made at its size.
RECT TLabel::PixelBounds() const noexcept {
    RECT rect = TWinControl::PixelBounds();
    if (!autoSize_) return rect;
    SIZE extent{};
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ previous = SelectObject(dc, FontHandle());
        GetTextExtentPoint32W(dc, text_.c_str(), static_cast<int>(text_.size()), &extent);
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
    }
    rect.right = rect.left + extent.cx;
    rect.bottom = rect.top + extent.cy;
    return rect;
}

}  // namespace vcl
