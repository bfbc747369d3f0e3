// A press, in-process: the pair line and the verdict, what the result lines draw, repaint and hand
// out, and the live region.
#include "tests/ui/MainWindow.h"

namespace {

using namespace ui_tests;

TEST_F(MainWindow, APressShowsThePairLineAndAVerdict) {
    struct Case {
        std::wstring name1, name2;
    };
    const Case cases[] = {
        {L"", L""},
        {L"张三", L"李四"},
        {L"  a b ", L" c "},
        {L"Tom & Jerry", L"&&"},
        {L"&x", L"y&"},
        {L"\U00020BB7\U0001F496", L"\xD800"},             // outside the BMP, and a lone surrogate
        {L"\u05E9\u05DC\u05D5\u05DD", L"e\u0301\u0301"},  // right to left; combining marks
        {L"\x01\x1B\x7F", L"\t"},
        {std::wstring(100000, L'\u7231'), L"B"},
    };
    const RECT label5 = ClientRectIn(form->Label5->Handle(), form->Handle());
    const RECT label6 = ClientRectIn(form->Label6->Handle(), form->Handle());
    for (const Case& c : cases) {
        Press(c.name1, c.name2);
        const std::wstring stored1 = WindowText(form->FlatEdit1->Handle());
        const std::wstring stored2 = WindowText(form->FlatEdit2->Handle());
        EXPECT_EQ(stored1, c.name1);
        EXPECT_EQ(stored2, c.name2);
        std::wstring expected = stored1;
        expected.append(L"--").append(stored2);
        EXPECT_EQ(WindowText(form->Label5->Handle()), expected);
        const std::wstring verdict = WindowText(form->Label6->Handle());
        EXPECT_NE(std::find(compat::Verdicts.texts.begin(), compat::Verdicts.texts.end(), verdict),
                  compat::Verdicts.texts.end());
        const RECT now5 = ClientRectIn(form->Label5->Handle(), form->Handle());
        const RECT now6 = ClientRectIn(form->Label6->Handle(), form->Handle());
        EXPECT_TRUE(EqualRect(&now5, &label5) && EqualRect(&now6, &label6)) << "the result labels never grow";
    }
}

// A result line draws what fits of its text, however long the text and however much of its start
// takes no room, and still hands out all of it.
TEST_F(MainWindow, AResultLineDrawsWhatFitsAndHandsOutAllOfIt) {
    const std::wstring invisible(150, L'\u200B');  // zero-width spaces (a pixel each here)
    // Short texts are the STATIC's own, a long one the label's; short again after it.
    const std::wstring cases[] = {L"张三", invisible + L"张三", std::wstring(1000000, L'\u7231'), L"李"};
    HWND label5 = form->Label5->Handle();
    for (const std::wstring& name : cases) {
        SCOPED_TRACE(name.size());
        Press(name, L"");
        EXPECT_EQ(WindowText(label5), name + L"--");
        RedrawWindow(label5, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT client;
        GetClientRect(label5, &client);
        HDC dc = GetDC(label5);
        int inked = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) inked += GetPixel(dc, x, y) != RGB(255, 255, 255);
        ReleaseDC(label5, dc);
        EXPECT_GT(inked, 20) << "the line shows nothing";
    }
}

// After each press both result lines show their new text by their own repaint: the test only lets
// the window take its messages, and never redraws anything itself. Short texts are the STATIC's,
// long ones the label's, and each follows the other.
TEST_F(MainWindow, AfterAPressTheResultLinesRepaintThemselves) {
    const std::wstring cases[] = {L"张三", std::wstring(5000, L'\u7231'), std::wstring(5000, L'\u60C5'), L"李",
                                  L"张三"};
    HWND label5 = form->Label5->Handle(), label6 = form->Label6->Handle();
    std::vector<COLORREF> pairBefore = Shown(label5), verdictBefore = Shown(label6);
    std::wstring verdictTextBefore = WindowText(label6);
    for (const std::wstring& name : cases) {
        SCOPED_TRACE(name.size());
        Press(name, L"");
        ASSERT_TRUE(PumpUntil(
            [&] { return !GetUpdateRect(label5, nullptr, FALSE) && !GetUpdateRect(label6, nullptr, FALSE); }));
        Pump();
        const std::vector<COLORREF> pair = Shown(label5), verdict = Shown(label6);
        EXPECT_NE(pair, pairBefore) << "the pair line still shows what it showed before the press";
        const std::wstring verdictText = WindowText(label6);
        EXPECT_EQ(verdict != verdictBefore, verdictText != verdictTextBefore)
            << "the verdict line shows other pixels than its text says";
        pairBefore = pair;
        verdictBefore = verdict;
        verdictTextBefore = verdictText;
    }
}

// A pair line as the label should show it: what its own drawing and the STATIC's both do, the
// parent's colours and brush, the text from the left edge, tabs expanded, no prefix, no wrap, cut
// at the right edge.
std::vector<COLORREF> Expected(HWND label, const std::wstring& text) {
    RECT client;
    GetClientRect(label, &client);
    HDC screen = GetDC(label);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    auto* brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(label), WM_CTLCOLORSTATIC,
                                                        reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
    FillRect(dc, &client, brush);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(label, screen);
    return pixels;
}

// Ink other than the background: red, or red blended into the background (the same green and blue).
::testing::AssertionResult AllInkIsRed(const std::vector<COLORREF>& pixels, COLORREF background) {
    int inked = 0;
    for (const COLORREF pixel : pixels) {
        if (pixel == background) continue;
        ++inked;
        const int red = GetRValue(pixel), green = GetGValue(pixel), blue = GetBValue(pixel);
        if (red < green || red < blue || std::abs(green - blue) > 16)
            return ::testing::AssertionFailure() << "a pixel of ink is " << red << "," << green << "," << blue;
    }
    if (inked < 10) return ::testing::AssertionFailure() << "only " << inked << " pixels of ink";
    return ::testing::AssertionSuccess();
}

// The pair line's every property, the same whether the label's text is short (the STATIC's, which
// holds, draws and hands out the text) or long (over 4,096 characters: the label's own): drawn as
// the table's texts should be ("&" literal, a tab expanded, no wrap, cut at the right edge, red),
// repainted by the window itself after each press, and handed out whole. The long text is the short
// one followed by spaces, so it shows the same pixels. All short texts come first, then all long
// ones, so that each press shows something other than the one before.
TEST_F(MainWindow, ThePairLineShowsAndHandsOutALongTextAsItDoesAShortOne) {
    const std::wstring texts[] = {
        L"Tom & Jerry",                     // an "&", drawn as itself
        L"a\tb",                            // a tab, expanded
        L"\U00020BB7\U0001F496\U00020BB7",  // outside the BMP
        L"\u4E00\u4E8C\u4E09 \u56DB\u4E94\u516D \u4E03\u516B\u4E5D \u5341\u4E00\u4E8C \u4E09\u56DB",  // wider than the
                                                                                                      // label
        L"",                                                                                          // empty
    };
    const std::wstring padding(5000, L' ');
    HWND label5 = form->Label5->Handle();
    std::vector<COLORREF> before = Shown(label5);
    for (const bool longText : {false, true}) {
        for (const std::wstring& text : texts) {
            SCOPED_TRACE(Utf8(text) + (longText ? ", long" : ", short"));
            const std::wstring second = longText ? padding : L"";
            Press(text, second);
            ASSERT_TRUE(PumpUntil([&] { return !GetUpdateRect(label5, nullptr, FALSE); }));
            Pump();
            std::wstring whole = text;
            whole.append(L"--").append(second);
            ASSERT_EQ(whole.size() > 4096, longText);
            EXPECT_EQ(WindowText(label5), whole) << "not handed out whole";
            EXPECT_EQ(SendMessageW(label5, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(whole.size()));
            const std::vector<COLORREF> shown = Shown(label5);
            EXPECT_NE(shown, before) << "the line still shows what it showed before the press";
            EXPECT_TRUE(shown == Expected(label5, text + L"--")) << "drawn other than as the text says";
            EXPECT_TRUE(AllInkIsRed(shown, Expected(label5, L"").front()));
            before = shown;
        }
    }
}

// A buffer of `size` characters with guard characters after it: what WM_GETTEXT returns, where it
// puts the terminator, and that it writes nothing past the buffer.
::testing::AssertionResult ReadsBackIntoABufferOf(HWND wnd, const std::wstring& text, std::size_t size) {
    constexpr wchar_t kGuard = L'\xFEFF';
    constexpr std::size_t kGuards = 8;
    std::vector<wchar_t> buffer(size + kGuards, kGuard);
    const LRESULT copied = SendMessageW(wnd, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer.data()));
    const std::size_t expected = size ? std::min(text.size(), size - 1) : 0;
    if (copied != static_cast<LRESULT>(expected))
        return ::testing::AssertionFailure() << "returned " << copied << ", not " << expected;
    for (std::size_t i = size; i < buffer.size(); ++i)
        if (buffer[i] != kGuard) return ::testing::AssertionFailure() << "wrote " << i - size + 1 << " past the buffer";
    if (size == 0) return ::testing::AssertionSuccess();
    if (buffer[expected] != L'\0') return ::testing::AssertionFailure() << "no terminator at " << expected;
    if (std::wstring(buffer.data(), expected) != text.substr(0, expected))
        return ::testing::AssertionFailure() << "the characters copied are not the text's";
    return ::testing::AssertionSuccess();
}

// WM_GETTEXT and WM_GETTEXTLENGTH at the edges, for a short and a long pair line (the STATIC's and
// the label's own answers) and, as the system answers them, the edits: buffers of 0, 1 and 2
// characters, of the text's length and one more.
TEST_F(MainWindow, EveryTextIsReadBackAtTheBuffersEdges) {
    const std::wstring shortName = L"\u5F20\u4E09", longName(5000, L'\u7231');
    for (const std::wstring& name : {shortName, longName}) {
        Press(name, L"\u674E\u56DB");
        const std::wstring pair = name + L"--\u674E\u56DB";
        const struct {
            const char* what;
            HWND wnd;
            std::wstring text;
        } windows[] = {
            {"the pair line", form->Label5->Handle(), pair},
            {"the first field", form->FlatEdit1->Handle(), name},
            {"the second field", form->FlatEdit2->Handle(), L"\u674E\u56DB"},
        };
        for (const auto& [what, wnd, text] : windows) {
            SCOPED_TRACE(std::string(what) + ", " + std::to_string(text.size()) + " characters");
            EXPECT_EQ(SendMessageW(wnd, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(text.size()));
            for (const std::size_t size :
                 {std::size_t{0}, std::size_t{1}, std::size_t{2}, text.size(), text.size() + 1}) {
                SCOPED_TRACE(size);
                EXPECT_TRUE(ReadsBackIntoABufferOf(wnd, text, size));
            }
        }
    }
}

// The verdict line is a live region, and only it: the first press sets its LiveSetting (what that
// returns here is printed: Wine has no UI Automation) and raises its event, and the press works.
TEST_F(MainWindow, TheVerdictIsALiveRegion) {
    EXPECT_TRUE(form->Label6->LiveRegion());
    for (const vcl::TLabel* label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5})
        EXPECT_FALSE(label->LiveRegion());
    EXPECT_EQ(form->Label6->LiveSettingResult(), S_FALSE) << "set before any press";
    Press(L"张三", L"李四");
    EXPECT_EQ(WindowText(form->Label5->Handle()), L"张三--李四");
    const HRESULT result = form->Label6->LiveSettingResult();
    EXPECT_NE(result, S_FALSE) << "not set on the first press";
    std::printf("IAccPropServices::SetHwndProp(Label6, LiveSetting, Polite) returned 0x%08lx\n",
                static_cast<unsigned long>(result));
}

}  // namespace
