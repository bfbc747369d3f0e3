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
void TLabel::ApplyBounds() noexcept {
    if (!autoSize_ || !Handle()) {
        TWinControl::ApplyBounds();
        return;
    }
    SIZE extent{};
    if (HDC dc = GetDC(Handle())) {
        HGDIOBJ previous = SelectObject(dc, FontHandle());
        GetTextExtentPoint32W(dc, text_.c_str(), static_cast<int>(text_.size()), &extent);
        SelectObject(dc, previous);
        ReleaseDC(Handle(), dc);
    }
    SetWindowPos(Handle(), nullptr, Scale(bounds_.Left), Scale(bounds_.Top), extent.cx, extent.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vcl
