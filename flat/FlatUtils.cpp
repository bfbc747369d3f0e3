/*
 * Resolves palette colours, paints the frame and starts hover tracking for the flat controls. No
 * state is kept here: the hover flag belongs to the calling control.
 */
#include "flat/FlatUtils.h"

#include "vcl/Graphics.h"

namespace flat {

COLORREF FlatColor(TFlatColor color) noexcept {
    struct TPair {
        COLORREF flat;
        int system;
    };
    // Indexed by the enum's value, so the rows must keep TFlatColor's order.
    static constexpr TPair kColors[] = {
        {RGB(0xA0, 0xA0, 0xA0), COLOR_WINDOWTEXT},     // Border
        {RGB(0x70, 0x70, 0x70), COLOR_HIGHLIGHT},      // HoverBorder
        {RGB(0x1E, 0x6F, 0xD9), COLOR_HIGHLIGHT},      // FocusBorder
        {RGB(0xF2, 0xF7, 0xFF), COLOR_WINDOW},         // FocusFace
        {RGB(0xEE, 0xEE, 0xEE), COLOR_BTNFACE},        // ButtonFace
        {RGB(0xE2, 0xEC, 0xF8), COLOR_HIGHLIGHT},      // ButtonHoverFace
        {RGB(0xC8, 0xDA, 0xF2), COLOR_HIGHLIGHT},      // ButtonPressedFace
        {RGB(0x00, 0x00, 0x00), COLOR_BTNTEXT},        // ButtonText
        {RGB(0x00, 0x00, 0x00), COLOR_HIGHLIGHTTEXT},  // ButtonHotText
    };
    const TPair& pair = kColors[static_cast<int>(color)];
    return vcl::ThemeColor(pair.flat, pair.system);
}

void DrawFlatFrame(HWND wnd, COLORREF color) noexcept {
    HDC dc = GetWindowDC(wnd);
    if (!dc) return;
    RECT frame;
    GetWindowRect(wnd, &frame);
    // A window DC has its origin at the window's own corner: a screen span of 100 to 300 becomes 0
    // to 200.
    OffsetRect(&frame, -frame.left, -frame.top);
    SetDCBrushColor(dc, color);
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    ReleaseDC(wnd, dc);
}

bool BeginHover(HWND wnd, bool& hovering) noexcept {
    if (hovering) return false;
    // Leave tracking ends once WM_MOUSELEAVE is sent, so the caller must clear its flag there for
    // the next entry to start it again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, wnd, 0};
    hovering = TrackMouseEvent(&track) != FALSE;
    return hovering;
}

}  // namespace flat
