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
