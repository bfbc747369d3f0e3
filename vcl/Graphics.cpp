#include "vcl/Graphics.h"

#include <cwchar>

namespace vcl {

COLORREF ColorToRGB(TColor color) noexcept {
    if (color & kSystemColorFlag) return GetSysColor(static_cast<int>(color & 0xFFu));
    return static_cast<COLORREF>(color);
}

TFontHandle CreateFontHandle(const TFont& font, int dpi) noexcept {
    LOGFONTW lf{};
    lf.lfHeight = ScaleToDpi(font.Height, dpi);
    lf.lfWeight = (font.Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (font.Style & fsItalic) ? TRUE : FALSE;
    lf.lfUnderline = (font.Style & fsUnderline) ? TRUE : FALSE;
    lf.lfStrikeOut = (font.Style & fsStrikeOut) ? TRUE : FALSE;
    lf.lfCharSet = font.Charset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    wcsncpy(lf.lfFaceName, font.Name, LF_FACESIZE - 1);
    return TFontHandle(CreateFontIndirectW(&lf));
}

}  // namespace vcl
