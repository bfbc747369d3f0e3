#include "vcl/Graphics.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace vcl {
namespace {

LOGFONTW LogFont(const TFont& font, int dpi) noexcept {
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
    return lf;
}

bool SameRequest(const LOGFONTW& a, const LOGFONTW& b) noexcept {
    return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           std::wcscmp(a.lfFaceName, b.lfFaceName) == 0;
}

bool IsDoubleByteCharset(BYTE charset) noexcept {
    return charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET || charset == JOHAB_CHARSET ||
           charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET;
}

// How many characters of `glyphs` the font cannot draw.
std::size_t MissingGlyphs(HDC dc, HFONT font, std::wstring_view glyphs) {
    HGDIOBJ previous = SelectObject(dc, font);
    std::size_t missing = glyphs.size();
    std::vector<WORD> indices(glyphs.size());
    TEXTMETRICW metrics{};
    if (GetGlyphIndicesW(dc, glyphs.data(), static_cast<int>(glyphs.size()), indices.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
        GetTextMetricsW(dc, &metrics)) {
        missing = static_cast<std::size_t>(std::count(indices.begin(), indices.end(), WORD{0xFFFF}));
        // A raster face holds one single-byte code page, whatever its glyph lookup answers for the
        // rest: it has nothing from the CJK blocks (U+2E80 on).
        if (!(metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) && !IsDoubleByteCharset(metrics.tmCharSet)) {
            missing = std::max(missing, static_cast<std::size_t>(std::count_if(glyphs.begin(), glyphs.end(),
                                                                               [](wchar_t c) { return c >= 0x2E80; })));
        }
    }
    SelectObject(dc, previous);
    return missing;
}

struct TFaces {
    std::vector<LOGFONTW> faces;
    bool outOfMemory = false;
};

// No exception may unwind through gdi32: running out of memory ends the enumeration, and the
// caller throws once the system's call has returned.
int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM lp) noexcept {
    auto& found = *reinterpret_cast<TFaces*>(lp);
    if (font->lfFaceName[0] == L'@') return 1;  // the vertical twin of a CJK face
    // A face comes once per charset it has, one after the other: the first will do.
    if (!found.faces.empty() && std::wcscmp(found.faces.back().lfFaceName, font->lfFaceName) == 0) return 1;
    try {
        found.faces.push_back(*font);
    } catch (...) {
        found.outOfMemory = true;
        return 0;
    }
    return 1;
}

// The installed faces that carry `charset` (DEFAULT_CHARSET: every face, with its first charset).
std::vector<LOGFONTW> InstalledFaces(HDC dc, BYTE charset) {
    LOGFONTW filter{};
    filter.lfCharSet = charset;
    TFaces found;
    EnumFontFamiliesExW(dc, &filter, CollectFace, reinterpret_cast<LPARAM>(&found), 0);
    if (found.outOfMemory) throw std::bad_alloc();
    return std::move(found.faces);
}

struct DCDelete {
    void operator()(HDC dc) const noexcept { DeleteDC(dc); }
};

}  // namespace

COLORREF ColorToRGB(TColor color) noexcept {
    if (color & kSystemColorFlag) return GetSysColor(static_cast<int>(color & 0xFFu));
    return static_cast<COLORREF>(color);
}

namespace {

bool SystemHighContrast() noexcept {
    HIGHCONTRASTW state{};
    state.cbSize = sizeof state;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof state, &state, 0) && (state.dwFlags & HCF_HIGHCONTRASTON);
}

THighContrastQuery highContrastQuery = &SystemHighContrast;
bool highContrast = false;  // read when a form is made

}  // namespace

bool HighContrast() noexcept { return highContrast; }

void RefreshHighContrast() noexcept { highContrast = highContrastQuery(); }

void SetHighContrastQuery(THighContrastQuery query) noexcept {
    highContrastQuery = query ? query : &SystemHighContrast;
}

COLORREF ThemeColor(COLORREF design, int systemColor) noexcept {
    return highContrast ? GetSysColor(systemColor) : design;
}

HFONT TFontMapper::Find(const TFont& font, int dpi) const noexcept {
    const LOGFONTW request = LogFont(font, dpi);
    for (const TChoice& choice : choices_)
        if (SameRequest(choice.request, request)) return choice.font.get();
    return nullptr;
}

HFONT TFontMapper::Font(const TFont& font, int dpi) {
    const LOGFONTW request = LogFont(font, dpi);
    auto choice = std::find_if(choices_.begin(), choices_.end(),
                               [&](const TChoice& known) { return SameRequest(known.request, request); });
    if (choice == choices_.end()) choice = choices_.insert(choices_.end(), {request, Choose(request)});
    return choice->font.get();
}

std::vector<TFontHandle> TFontMapper::Release() {
    std::vector<TFontHandle> fonts;
    for (TChoice& choice : choices_) fonts.push_back(std::move(choice.font));
    choices_.clear();
    return fonts;
}

// Where the design's face has the glyphs (a Chinese Windows) the request stands as it is.
// Otherwise the same height, weight and style are asked of, in turn:
// 1. SimSun, as GB2312: a Simplified Chinese Windows reads DEFAULT_CHARSET as GB2312 and gives a
//    face without it its default GB2312 face, SimSun, so this is the window as it was designed;
// 2. the other faces Windows ships for Simplified Chinese, commonest first (Microsoft YaHei is on
//    every Windows from Vista on, even where the Chinese supplemental fonts are not);
// 3. any installed face that carries GB2312, which is what a Chinese system adds;
// 4. any installed face at all that has the glyphs (a pan-Unicode face, say).
// The first that has every glyph wins; if none has, the one that lacks the fewest.
TFontHandle TFontMapper::Choose(const LOGFONTW& request) const {
    TFontHandle best(CreateFontIndirectW(&request));
    if (glyphs_.empty() || !best) return best;
    const std::unique_ptr<std::remove_pointer_t<HDC>, DCDelete> memory(CreateCompatibleDC(nullptr));
    HDC dc = memory.get();
    if (!dc) return best;
    std::size_t fewest = MissingGlyphs(dc, best.get(), glyphs_);
    auto tryFace = [&](const wchar_t* face, BYTE charset) {
        LOGFONTW candidate = request;
        candidate.lfCharSet = charset;
        wcsncpy(candidate.lfFaceName, face, LF_FACESIZE - 1);
        TFontHandle font(CreateFontIndirectW(&candidate));
        if (!font) return false;
        if (const std::size_t missing = MissingGlyphs(dc, font.get(), glyphs_); missing < fewest) {
            fewest = missing;
            best = std::move(font);
        }
        return fewest == 0;
    };
    static const wchar_t* const kChineseFaces[] = {
        L"SimSun", L"Microsoft YaHei", L"Microsoft YaHei UI", L"NSimSun", L"SimHei", L"DengXian", L"KaiTi", L"FangSong",
    };
    bool found = fewest == 0;
    for (const wchar_t* face : kChineseFaces) found = found || tryFace(face, GB2312_CHARSET);
    for (BYTE charset : {BYTE{GB2312_CHARSET}, BYTE{DEFAULT_CHARSET}}) {
        if (found) break;
        for (const LOGFONTW& face : InstalledFaces(dc, charset))
            if ((found = tryFace(face.lfFaceName, face.lfCharSet))) break;
    }
    return best;
}

}  // namespace vcl
