// Fonts that have the glyphs: every control draws every character it shows, at the design's size,
// at every dpi, and the font mapper keeps or replaces a request.
#include "tests/ui/MainWindow.h"

namespace {

using namespace ui_tests;

// The characters of `text` that the window's font cannot draw, and the realised face.
struct TRealised {
    std::wstring missing, face, asked;
    TEXTMETRICW metrics{};
};
TRealised Realised(HWND wnd, const std::wstring& text) {
    TRealised realised;
    HDC dc = GetDC(wnd);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(wnd, WM_GETFONT, 0, 0)));
    std::vector<WORD> indices(text.size());
    if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), indices.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        realised.missing = text;
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] == 0xFFFF) realised.missing += text[i];
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    realised.face = face;
    GetTextMetricsW(dc, &realised.metrics);
    LOGFONTW asked{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof asked, &asked);
    realised.asked = asked.lfFaceName;
    SelectObject(dc, previous);
    ReleaseDC(wnd, dc);
    return realised;
}

// Whatever the locale and the installed fonts, each control's font draws every character the
// control shows, at the design's 11-pixel character height (scaled) and weight.
using MainWindowFonts = MainWindow;
TEST_F(MainWindowFonts, EveryControlDrawsEveryCharacterItShowsAtTheDesignsSizeAtEveryDpi) {
    const std::wstring name1 = L"梁山伯", name2 = L"祝英台";
    Press(name1, name2);
    std::wstring verdicts;
    for (std::wstring_view verdict : compat::Verdicts.texts) verdicts += verdict;
    struct Shown {
        const char* name;
        HWND wnd;
        std::wstring text;
        bool bold;
    };
    const Shown shown[] = {
        {"Label1", form->Label1->Handle(), L"输入您的姓名：", false},
        {"Label2", form->Label2->Handle(), L"您爱人的姓名：", false},
        {"Label3", form->Label3->Handle(), L"双方姓名：", true},
        {"Label4", form->Label4->Handle(), L"关系揭秘：", true},
        {"Label5", form->Label5->Handle(), name1 + L"--" + name2, true},
        {"Label6", form->Label6->Handle(), verdicts, true},
        {"FlatEdit1", form->FlatEdit1->Handle(), name1, false},
        {"FlatEdit2", form->FlatEdit2->Handle(), name2, false},
        {"FlatButton1", form->FlatButton1->Handle(), L"开始测试", false},
        {"FlatListBox1", form->FlatListBox1->Handle(),
         L"声明：本软件纯属娱乐，一切后果由使用者自己承担，与软件设计者无关。但因本软件成就良缘者请速将喜糖寄出。",
         false},
    };
    const char* setup = std::getenv("VELMORA_WINE_SETUP");
    for (int dpi : {ExpectedDpi(), 144, 192, ExpectedDpi()}) {
        SCOPED_TRACE(dpi);
        if (dpi != form->Dpi()) {
            RECT suggested{100, 50, 100 + MulDiv(380, dpi, 96), 50 + MulDiv(386, dpi, 96)};
            SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        }
        for (const Shown& control : shown) {
            SCOPED_TRACE(control.name);
            const TRealised realised = Realised(control.wnd, control.text);
            EXPECT_TRUE(realised.missing.empty())
                << "no glyph for \"" << Utf8(realised.missing) << "\" in " << Utf8(realised.face);
            // GetGlyphIndicesW misreports for a raster face, which holds one single-byte code page:
            // the face must be an outline one, or its character set a Chinese one.
            const BYTE charset = realised.metrics.tmCharSet;
            EXPECT_TRUE((realised.metrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR)) ||
                        charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET)
                << Utf8(realised.face) << " is a raster face of character set " << int{charset};
            EXPECT_EQ(realised.metrics.tmHeight - realised.metrics.tmInternalLeading, MulDiv(11, dpi, 96));
            if (control.bold)
                EXPECT_GE(realised.metrics.tmWeight, FW_BOLD);
            else
                EXPECT_LT(realised.metrics.tmWeight, FW_SEMIBOLD);
            if (control.wnd == form->Label1->Handle() || control.wnd == form->Label3->Handle())
                std::printf("%s, %d dpi: %s asks for \"%s\", realised as \"%s\"\n", setup ? setup : "?", dpi,
                            control.name, Utf8(realised.asked).c_str(), Utf8(realised.face).c_str());
        }
    }
}

std::size_t MissingGlyphs(HDC dc, HFONT font, const std::wstring& text) {
    HGDIOBJ previous = SelectObject(dc, font);
    std::vector<WORD> indices(text.size());
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), indices.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    return static_cast<std::size_t>(std::count(indices.begin(), indices.end(), WORD{0xFFFF}));
}

// The design's request stands wherever its face has the glyphs; elsewhere the font that comes
// back has them, with the design's height and weight.
TEST(FontMapper, KeepsTheRequestWhereItsFaceHasTheGlyphsAndOtherwiseFindsAFaceThatHas) {
    const vcl::TFont design{L"MS Sans Serif", -11, vcl::fsBold, vcl::clRed, DEFAULT_CHARSET};
    HDC dc = CreateCompatibleDC(nullptr);
    // The last: only the title-bar glyph font (Marlett, in every test prefix) has it, so it is
    // found by looking through every installed face.
    for (const std::wstring glyphs : {L"Tom--Jerry", L"关系揭秘：梁山伯--祝英台", L"\xF072"}) {
        SCOPED_TRACE(Utf8(glyphs));
        const vcl::TFontHandle asDesigned(CreateFontW(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                                      DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif"));
        const bool designHasThem = MissingGlyphs(dc, asDesigned.get(), glyphs) == 0;
        vcl::TFontMapper mapper;
        mapper.SetGlyphs(glyphs);
        HFONT font = mapper.Font(design, 96);
        ASSERT_TRUE(font);
        EXPECT_EQ(mapper.Font(design, 96), font) << "one font per distinct request";
        EXPECT_EQ(MissingGlyphs(dc, font, glyphs), 0u);
        LOGFONTW asked{};
        GetObjectW(font, sizeof asked, &asked);
        EXPECT_EQ(asked.lfHeight, -11);
        EXPECT_EQ(asked.lfWeight, FW_BOLD);
        EXPECT_EQ(std::wstring(asked.lfFaceName) == L"MS Sans Serif" && asked.lfCharSet == DEFAULT_CHARSET,
                  designHasThem)
            << "face " << Utf8(asked.lfFaceName);
        if (glyphs == L"\xF072") {
            EXPECT_STREQ(asked.lfFaceName, L"Marlett");
        }
    }
    DeleteDC(dc);
}

}  // namespace
