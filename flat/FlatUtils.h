#pragma once
// The flat look shared by the flat controls: one set of quiet greys and one focus colour.

#include <windows.h>

namespace flat {

inline constexpr COLORREF kBorderColor = RGB(0xA0, 0xA0, 0xA0);
inline constexpr COLORREF kHoverBorderColor = RGB(0x70, 0x70, 0x70);
inline constexpr COLORREF kFocusBorderColor = RGB(0x1E, 0x6F, 0xD9);
inline constexpr COLORREF kFocusFaceColor = RGB(0xF2, 0xF7, 0xFF);
inline constexpr COLORREF kButtonFaceColor = RGB(0xEE, 0xEE, 0xEE);
inline constexpr COLORREF kButtonHoverFaceColor = RGB(0xE2, 0xEC, 0xF8);
inline constexpr COLORREF kButtonPressedFaceColor = RGB(0xC8, 0xDA, 0xF2);
inline constexpr COLORREF kButtonTextColor = RGB(0x00, 0x00, 0x00);

// Draws a one-pixel frame over the window's outer edge (its WS_BORDER), without creating objects.
void DrawFlatFrame(HWND wnd, COLORREF color) noexcept;

// Starts WM_MOUSELEAVE tracking the first time the mouse moves in; true if hover just began.
bool BeginHover(HWND wnd, bool& hovering) noexcept;

}  // namespace flat
