#include "flat/FlatUtils.h"

namespace flat {

void DrawFlatFrame(HWND wnd, COLORREF color) noexcept {
    HDC dc = GetWindowDC(wnd);
    if (!dc) return;
    RECT frame;
    GetWindowRect(wnd, &frame);
    OffsetRect(&frame, -frame.left, -frame.top);
    SetDCBrushColor(dc, color);
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    ReleaseDC(wnd, dc);
}

bool BeginHover(HWND wnd, bool& hovering) noexcept {
    if (hovering) return false;
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, wnd, 0};
    hovering = TrackMouseEvent(&track) != FALSE;
    return hovering;
}

}  // namespace flat
