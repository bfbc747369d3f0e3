#pragma once
// Colours, fonts and owning wrappers for the GDI and USER handles the layer creates.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <type_traits>

namespace vcl {

// COLORREF layout; the high bit marks a system colour index instead (GetSysColor).
using TColor = std::uint32_t;
inline constexpr TColor kSystemColorFlag = 0x80000000u;
inline constexpr TColor clBlack = 0x000000u;
inline constexpr TColor clWhite = 0xFFFFFFu;
inline constexpr TColor clRed = 0x0000FFu;
inline constexpr TColor clWindowText = kSystemColorFlag | COLOR_WINDOWTEXT;

COLORREF ColorToRGB(TColor color) noexcept;

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

// A font as the design states it; Height is in design pixels (negative: character height).
struct TFont {
    const wchar_t* Name;
    int Height;
    TFontStyles Style;
    TColor Color;
    BYTE Charset;
};

struct GdiDelete {
    void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
struct IconDestroy {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
using TFontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiDelete>;
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroy>;

// Scales the height from the 96-dpi design to dpi.
TFontHandle CreateFontHandle(const TFont& font, int dpi) noexcept;

// The design's pixels at dpi: the one place a design figure becomes a real one.
inline int ScaleToDpi(int designPixels, int dpi) noexcept { return MulDiv(designPixels, dpi, 96); }

}  // namespace vcl
