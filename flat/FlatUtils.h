#pragma once
// The flat look shared by the flat controls: one set of quiet greys and one focus colour, each
// standing for a system colour while Windows' high-contrast mode is on.

#include <windows.h>

namespace flat {

enum class TFlatColor {
    Border,       // frames at rest
    HoverBorder,  // the frame of a field under the mouse
    FocusBorder,  // the frame of the focused field, and of the button under the mouse
    FocusFace,    // the face of the focused field
    ButtonFace,
    ButtonHoverFace,
    ButtonPressedFace,
    ButtonText,
    ButtonHotText,  // the caption on a hover or pressed face
};

// The colour to paint with: the flat look's, or the system's for the same role.
COLORREF FlatColor(TFlatColor color) noexcept;

// Draws a one-pixel frame over the window's outer edge (its WS_BORDER), without creating objects.
void DrawFlatFrame(HWND wnd, COLORREF color) noexcept;

// Starts WM_MOUSELEAVE tracking the first time the mouse moves in; true if hover just began.
bool BeginHover(HWND wnd, bool& hovering) noexcept;

}  // namespace flat
