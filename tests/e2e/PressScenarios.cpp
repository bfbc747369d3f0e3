// Presses from outside: as a person does it, announced to a screen reader, with long and strange
// names, ten thousand of them, and while the window is minimised.
#include "tests/e2e/Scenario.h"

namespace {

using namespace e2e;

TEST_F(Velmora, ATestAsAPersonDoesIt) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    TypeBothNamesAndPress(app);
    EXPECT_TRUE(TextBecomes(app.Control("Label6"), IsVerdict));
    // Pressed again (a name grows by one mark each time, so every press shows).
    std::wstring name2 = L"李四";
    for (int i = 0; i < 3; ++i) {
        Type(L"!");
        name2 += L"!";
        Click(app.Control("FlatButton1"));
        EXPECT_TRUE(TextIs(app.Control("Label5"), L"张三--" + name2));
        EXPECT_TRUE(IsVerdict(WindowText(app.Control("Label6"))));
    }
    EXPECT_EQ(WindowText(app.Control("FlatEdit1")), L"张三");
    ExpectCleanClose(app);
}

// The verdict is a live region: after each press, a screen reader's hook hears that it changed,
// and of no other control. COM and oleacc, which that needs, come with the first press, not before.
TEST_F(Velmora, EachPressAnnouncesTheVerdict) {
    constexpr DWORD kLiveRegionChanged = 0x8019;  // EVENT_OBJECT_LIVEREGIONCHANGED
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    const TWinEventListener listener(app.ProcessId(), kLiveRegionChanged);
    EXPECT_FALSE(app.HasLoaded(L"oleacc.dll")) << "loaded at start";
    HWND label6 = app.Control("Label6"), button = app.Control("FlatButton1");
    ASSERT_TRUE(app.Activate());
    ASSERT_TRUE(TypeAndWait(app.Control("FlatEdit1"), L"张三"));
    std::wstring name1 = L"张三";
    for (std::size_t press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        Click(button);
        ASSERT_TRUE(TextIs(app.Control("Label5"), name1 + L"--")) << "the press did not happen";
        std::string seen;
        EXPECT_TRUE(WaitUntil([&] { return listener.Heard().size() >= press; }, 10000,
                              [&] { return std::to_string(listener.Heard().size()) + " events"; }, seen))
            << seen;
        ASSERT_TRUE(TypeAndWait(app.Control("FlatEdit1"), L"!"));
        name1 += L"!";
    }
    const std::vector<HWND> heard = listener.Heard();
    EXPECT_EQ(heard, std::vector<HWND>(3, label6)) << "one event for Label6 per press, and none for another window";
    std::printf("heard EVENT_OBJECT_LIVEREGIONCHANGED %zu times for Label6 (%p) after 3 presses\n", heard.size(),
                static_cast<void*>(label6));
    EXPECT_TRUE(app.HasLoaded(L"oleacc.dll")) << "not loaded for the live region";
    ExpectCleanClose(app);
}

// Each name is VELMORA_LONG_NAME characters long (1,000,000 unless set; the emulated run uses fewer).
TEST_F(Velmora, LongNamesComeBackWholeAndTheWindowStaysResponsive) {
    const char* setting = std::getenv("VELMORA_LONG_NAME");
    const std::size_t length = setting ? std::strtoul(setting, nullptr, 10) : 1000000;
    ASSERT_GE(length, 2u);
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND edit1 = app.Control("FlatEdit1"), edit2 = app.Control("FlatEdit2"), label5 = app.Control("Label5");
    const RECT labelBefore = RectInParent(label5, app.Form());
    std::wstring name1(length, L'\u7231'), name2;
    for (std::size_t i = 0; i < length; ++i) name2 += static_cast<wchar_t>(L'a' + i % 26);
    name1[0] = L'A';
    name1.back() = L'Z';
    ASSERT_TRUE(app.Activate());
    Paste(name1);
    ASSERT_TRUE(TextBecomes(
        edit1, [&](const std::wstring& t) { return t.size() == length; }, 60000));
    Key(VK_TAB);
    ASSERT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
    Paste(name2);
    ASSERT_TRUE(TextBecomes(
        edit2, [&](const std::wstring& t) { return t.size() == length; }, 60000));
    const auto start = std::chrono::steady_clock::now();
    Click(app.Control("FlatButton1"));
    ASSERT_TRUE(TextBecomes(
        label5, [&](const std::wstring& t) { return t.size() == 2 * length + 2; }, 60000));
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("a press with two %lu-character names: %.0f ms (click to pair line)\n",
                static_cast<unsigned long>(length), elapsed);
    EXPECT_EQ(WindowText(label5), name1 + L"--" + name2);
    EXPECT_TRUE(IsVerdict(WindowText(app.Control("Label6"))));
    const RECT labelAfter = RectInParent(label5, app.Form());
    EXPECT_TRUE(EqualRect(&labelBefore, &labelAfter)) << "the label clips; it does not grow";
    DWORD_PTR result = 0;
    const auto ping = std::chrono::steady_clock::now();
    EXPECT_TRUE(SendMessageTimeoutW(app.Form(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result));
    RedrawWindow(app.Form(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    EXPECT_TRUE(SendMessageTimeoutW(app.Form(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result));
    std::printf("responsive after a full repaint: %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ping).count());
    ExpectCleanClose(app);
}

TEST_F(Velmora, StrangeTextIsJoinedExactlyAsStored) {
    struct Case {
        const char* what;
        std::wstring name1, name2;
    };
    const Case cases[] = {
        {"lone surrogates", L"\xD800", L"x\xDC00"},
        {"control characters",
         L"a\x01\x02\x1B"
         L"b",
         L"\x7F\x1F"},
        {"right to left", L"\u05E9\u05DC\u05D5\u05DD \u0639\u0644\u064A", L"abc"},
        {"combining marks", L"e\u0301\u0302\u0303", L"\u0308"},
        {"ampersands", L"&", L"&&"},
        {"mnemonic lookalike", L"Tom & Jerry", L"&Alice"},
        {"outside the BMP", L"\U00020BB7\U0001F496", L"\U0001F600"},
    };
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND edit1 = app.Control("FlatEdit1"), edit2 = app.Control("FlatEdit2");
    ASSERT_TRUE(app.Activate());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowTextW(edit1, L"");
        SetWindowTextW(edit2, L"");
        if (app.FocusedWindow() != edit1) Key(VK_TAB, {VK_SHIFT});
        ASSERT_TRUE(FocusIs(app, edit1, "FlatEdit1"));
        ASSERT_TRUE(TypeAndWait(edit1, c.name1));
        Key(VK_TAB);
        ASSERT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
        ASSERT_TRUE(TypeAndWait(edit2, c.name2));
        // The text is under test here, not the click (the other scenarios click): press synchronously.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(app.Control("FlatButton1"), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result);
        std::wstring stored1, stored2;
        EXPECT_TRUE(TextBecomes(app.Control("Label5"), [&](const std::wstring& pair) {
            stored1 = WindowText(edit1);
            stored2 = WindowText(edit2);
            std::wstring expected = stored1;
            expected.append(L"--").append(stored2);
            return pair == expected;
        }));
        if (c.name1.find_first_of(L"\x01\x02\x1B\x7F\x1F") == std::wstring::npos) {
            EXPECT_EQ(stored1, c.name1);  // printable text arrives as typed
            EXPECT_EQ(stored2, c.name2);
        }
    }
    ExpectCleanClose(app);
}

// 10,000 presses (VELMORA_PRESSES where the emulated exe gets fewer).
TEST_F(Velmora, TenThousandPressesLeakNothingAndDrawEveryVerdict) {
    const char* setting = std::getenv("VELMORA_PRESSES");
    const int presses = setting ? std::atoi(setting) : 10000;
    ASSERT_GE(presses, 1000) << "fewer would not show every verdict";
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND button = app.Control("FlatButton1"), label6 = app.Control("Label6");
    SetWindowTextW(app.Control("FlatEdit1"), L"张三");
    SetWindowTextW(app.Control("FlatEdit2"), L"李四");
    ASSERT_TRUE(app.Activate());
    std::map<std::wstring, int> seen;
    struct Figures {
        long gdi;
        int windows;
        std::size_t privateBytes;
    };
    Figures at100{}, atEnd{};
    for (int press = 1; press <= presses; ++press) {
        if (press <= 100) {
            Click(button);  // real clicks first: they also repaint the hover and pressed looks
            if (press == 100) {
                // Input is handled in order: once this mark shows, every click before it has run.
                Key(VK_END);  // the focus never left the first field: clicks on the button keep it there
                Type(L"!");
                ASSERT_TRUE(TextIs(app.Control("FlatEdit1"), L"张三!"));
                ASSERT_TRUE(TextIs(app.Control("Label5"), L"张三--李四"));
            }
        } else {
            DWORD_PTR result = 0;  // synchronous, so each press can be read back
            ASSERT_TRUE(SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &result));
        }
        if (press >= 100) {
            const std::wstring verdict = WindowText(label6);
            ASSERT_TRUE(IsVerdict(verdict)) << "press " << press << ": \"" << Utf8(verdict) << "\"";
            ++seen[verdict];
        }
        if (press == 100) at100 = {app.GdiObjects(), app.WindowCount(), app.PrivateBytes()};
    }
    atEnd = {app.GdiObjects(), app.WindowCount(), app.PrivateBytes()};
    std::printf("after 100 presses:    %ld GDI objects, %d windows, %zu KiB private\n", at100.gdi, at100.windows,
                at100.privateBytes / 1024);
    std::printf("after %d presses: %ld GDI objects, %d windows, %zu KiB private\n", presses, atEnd.gdi, atEnd.windows,
                atEnd.privateBytes / 1024);
    std::printf("verdicts seen: %zu of 26\n", seen.size());
    EXPECT_EQ(seen.size(), 26u);
    ASSERT_GT(at100.gdi, 0) << "the GDI handle table could not be read";
    EXPECT_LE(std::labs(atEnd.gdi - at100.gdi), 5) << "live GDI objects must stay flat (tolerance 5)";
    EXPECT_EQ(atEnd.windows, at100.windows);
    EXPECT_LE(atEnd.privateBytes, at100.privateBytes + std::size_t{512} * 1024)
        << "private memory must stay flat (tolerance 512 KiB)";
    ExpectCleanClose(app);
}

TEST_F(Velmora, PressesAndTypingWhileMinimisedChangeNothing) {
    // Minimised as the form itself, and, under another name, through the application window.
    const TRenamedCopy renamed(L"renamed.exe");
    ASSERT_TRUE(renamed.Copied()) << GetLastError();
    for (const std::wstring& exe : {ExePath(), renamed.Path()}) {
        SCOPED_TRACE(Utf8(exe));
        TVelmora app(exe);
        ASSERT_TRUE(app.Form());
        ASSERT_TRUE(app.Activate());
        Type(L"张三");
        Click(app.Control("FlatButton1"));
        ASSERT_TRUE(TextIs(app.Control("Label5"), L"张三--"));
        const std::wstring verdict = WindowText(app.Control("Label6"));
        Key(VK_TAB);  // the focus to remember is not the first field, which is also where it goes by default
        ASSERT_TRUE(FocusIs(app, app.Control("FlatEdit2"), "FlatEdit2"));
        HWND button = app.Control("FlatButton1");
        PostMessageW(app.Form(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        // Down to the taskbar button: the form's own, or the application window's with the form hidden.
        HWND taskbar = app.TaskbarWindow();
        auto shown = [&] { return IsWindowVisible(app.Form()) && !IsIconic(app.Form()); };
        std::string seen;
        ASSERT_TRUE(WaitUntil([&] { return !shown() && IsIconic(taskbar); }, 5000,
                              [] { return std::string("still shown"); }, seen))
            << seen;
        Type(L"xyz");
        Click(button);           // where the button was
        Sleep(WaitBudget(500));  // no field shows what reached none: a quiet period, widened for emulation
        PostMessageW(taskbar, WM_SYSCOMMAND, SC_RESTORE, 0);
        ASSERT_TRUE(
            WaitUntil([&] { return shown(); }, 5000, [] { return std::string("the window did not come back"); }, seen));
        EXPECT_EQ(WindowText(app.Control("FlatEdit1")), L"张三");
        EXPECT_EQ(WindowText(app.Control("FlatEdit2")), L"");
        EXPECT_EQ(WindowText(app.Control("Label5")), L"张三--");
        EXPECT_EQ(WindowText(app.Control("Label6")), verdict);
        EXPECT_TRUE(FocusIs(app, app.Control("FlatEdit2"), "FlatEdit2")) << "restoring gives the focus back";
        ExpectCleanClose(app);
    }
}

}  // namespace
