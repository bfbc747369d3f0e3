#pragma once
// Colours, fonts and owning wrappers for the GDI and USER handles the layer creates.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vcl {

// COLORREF layout; the high bit marks a system colour index instead (GetSysColor).
using TColor = std::uint32_t;
inline constexpr TColor kSystemColorFlag = 0x80000000u;
inline constexpr TColor clBlack = 0x000000u;
inline constexpr TColor clWhite = 0xFFFFFFu;
inline constexpr TColor clRed = 0x0000FFu;
inline constexpr TColor clWindowText = kSystemColorFlag | COLOR_WINDOWTEXT;

COLORREF ColorToRGB(TColor color) noexcept;

// Windows' high-contrast mode: while it is on, every colour the layer paints with is the
// system's colour for its role instead of the design's. The state is read once and again
// whenever the system says its settings or colours changed (RefreshHighContrast).
bool HighContrast() noexcept;
void RefreshHighContrast() noexcept;
// The seam: the question RefreshHighContrast asks, replaceable where the mode cannot be switched
// (Wine); nullptr restores the system's answer (SPI_GETHIGHCONTRAST). The answer counts from the
// next refresh, as a real switch counts from the WM_SETTINGCHANGE that announces it.
using THighContrastQuery = bool (*)() noexcept;
void SetHighContrastQuery(THighContrastQuery query) noexcept;
// The design's colour, or under high contrast the system colour (COLOR_*) of the same role.
COLORREF ThemeColor(COLORREF design, int systemColor) noexcept;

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
using TBitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiDelete>;
using TRegionHandle = std::unique_ptr<std::remove_pointer_t<HRGN>, GdiDelete>;

// Realises the design's fonts so that they can show a window's texts. A design names a face,
// but the face the system realises for it may lack the glyphs (a Latin "MS Sans Serif" outside a
// Chinese Windows): then the same request is made of a face that has them. The mapper owns the
// fonts it makes, one per distinct request, so each is checked and created once per DPI and the
// controls asking alike share it.
class TFontMapper {
public:
    // The characters every font must have a glyph for.
    void SetGlyphs(std::wstring_view text) { glyphs_.assign(text); }
    const std::wstring& Glyphs() const noexcept { return glyphs_; }
    // The font for the request at dpi, made and checked the first time it is asked for; nullptr if
    // the system makes none.
    HFONT Font(const TFont& font, int dpi);
    // The font made for the request at dpi, or nullptr: never makes one.
    HFONT Find(const TFont& font, int dpi) const noexcept;
    // Hands over the fonts made so far, which the caller keeps until no window uses them.
    std::vector<TFontHandle> Release();

private:
    struct TChoice {
        LOGFONTW request;
        TFontHandle font;
    };
    TFontHandle Choose(const LOGFONTW& request) const;
    std::wstring glyphs_;
    std::vector<TChoice> choices_;
};

// The design's pixels at dpi: the one place a design figure becomes a real one.
inline int ScaleToDpi(int designPixels, int dpi) noexcept { return MulDiv(designPixels, dpi, 96); }

}  // namespace vcl
