// Focus and keys from outside: where the focus starts and comes back to, Tab, and the test from
// the keyboard alone: Enter in either field, held, and from an input method; Esc.
#include "tests/e2e/Scenario.h"

namespace {

using namespace e2e;

struct Step {
    bool shift;
    HWND expected;
    const char* name;
};

TEST_F(Velmora, FocusStartsInTheFirstFieldAndTabCyclesTheTwoFieldsBothWays) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND edit1 = app.Control("FlatEdit1"), edit2 = app.Control("FlatEdit2");
    ASSERT_TRUE(FocusIs(app, edit1, "FlatEdit1"));
    ASSERT_TRUE(app.Activate());
    const Step steps[] = {{false, edit2, "FlatEdit2"}, {false, edit1, "FlatEdit1"}, {false, edit2, "FlatEdit2"},
                          {true, edit1, "FlatEdit1"},  {true, edit2, "FlatEdit2"},  {true, edit1, "FlatEdit1"}};
    for (const Step& step : steps) {
        if (step.shift)
            Key(VK_TAB, {VK_SHIFT});
        else
            Key(VK_TAB);
        EXPECT_TRUE(FocusIs(app, step.expected, step.name)) << (step.shift ? "Shift+Tab" : "Tab");
    }
    ExpectCleanClose(app);
}

// Away to another program and back: the focus comes back to the field it was in, here the second,
// not to the first, where it goes when none had it yet.
TEST_F(Velmora, TheFocusComesBackToTheFieldItWasIn) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    ASSERT_TRUE(app.Activate());
    Key(VK_TAB);
    HWND edit2 = app.Control("FlatEdit2");
    ASSERT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
    {
        TVelmora other(ExePath());  // another program's window comes to the front
        ASSERT_TRUE(other.Form());
        ASSERT_TRUE(other.Activate());
        std::string seen;
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other.Form(); }, 5000,
                              [] { return std::string("the other window did not come to the front"); }, seen));
        ASSERT_TRUE(app.Activate());
        EXPECT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
        ExpectCleanClose(other);
    }
    ExpectCleanClose(app);
}

constexpr DWORD kLiveRegionChanged = 0x8019;  // EVENT_OBJECT_LIVEREGIONCHANGED

// Waits until a screen reader's hook has heard `count` events, then a moment more to hear no more.
std::size_t HeardAfter(const TWinEventListener& listener, std::size_t count, const TVelmora& app) {
    std::string seen;
    WaitUntil([&] { return listener.Heard().size() >= count; }, 10000,
              [&] { return std::to_string(listener.Heard().size()) + " events"; }, seen);
    app.Settle();
    Sleep(WaitBudget(200));
    return listener.Heard().size();
}

// The test from the keyboard alone, as a person who uses no mouse does it: the names with Tab
// between, Enter in the second field; Shift+Tab, the first name changed, the keypad's Enter in the
// first. Each Enter is the button's click (the pair line, a verdict, the screen reader's event)
// and leaves the focus in its field; Tab still skips the button, which is no default button, and
// Esc still presses and closes nothing.
TEST_F(Velmora, TheKeyboardAloneRunsTheTestWithEitherEnter) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    const TWinEventListener listener(app.ProcessId(), kLiveRegionChanged);
    HWND edit1 = app.Control("FlatEdit1"), edit2 = app.Control("FlatEdit2"), label5 = app.Control("Label5");
    ASSERT_TRUE(app.Activate());
    ASSERT_TRUE(FocusIs(app, edit1, "FlatEdit1"));
    Type(L"张三");
    Key(VK_TAB);
    ASSERT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
    Type(L"李四");
    Key(VK_RETURN);
    EXPECT_TRUE(TextIs(label5, L"张三--李四")) << "Enter in the second field ran no test";
    EXPECT_TRUE(TextBecomes(app.Control("Label6"), IsVerdict));
    EXPECT_TRUE(FocusIs(app, edit2, "FlatEdit2"));
    EXPECT_EQ(HeardAfter(listener, 1, app), 1u) << "the screen reader's events after one Enter";
    app.Settle();
    const std::wstring shot = L"e2e-window-after-enter-" + std::to_wstring(app.Dpi()) + L"dpi" +
                              (ExeArch() == "i686" ? L"-i686" : L"") + L".png";
    EXPECT_TRUE(app.Screenshot(shot));

    Key(VK_TAB, {VK_SHIFT});
    ASSERT_TRUE(FocusIs(app, edit1, "FlatEdit1"));
    Key(VK_END);
    ASSERT_TRUE(TypeAndWait(edit1, L"!"));
    KeyTransition(VK_RETURN, true, true);  // the keypad's Enter
    KeyTransition(VK_RETURN, false, true);
    EXPECT_TRUE(TextIs(label5, L"张三!--李四")) << "the keypad's Enter in the first field ran no test";
    EXPECT_TRUE(FocusIs(app, edit1, "FlatEdit1"));
    EXPECT_EQ(HeardAfter(listener, 2, app), 2u) << "the screen reader's events after two Enters";
    EXPECT_EQ(listener.Heard(), std::vector<HWND>(2, app.Control("Label6")));
    EXPECT_EQ(WindowText(edit1), L"张三!") << "Enter was typed into the field";

    for (const Step& step : {Step{false, edit2, "FlatEdit2"}, Step{false, edit1, "FlatEdit1"}}) {
        Key(VK_TAB);
        EXPECT_TRUE(FocusIs(app, step.expected, step.name)) << "Tab after Enter";
    }
    HWND button = app.Control("FlatButton1");
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & (WS_TABSTOP | BS_TYPEMASK), LONG_PTR{BS_OWNERDRAW});
    EXPECT_EQ(HIWORD(SendMessageW(app.Form(), DM_GETDEFID, 0, 0)), 0) << "the form has a default button";
    EXPECT_FALSE(SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);

    Key(VK_ESCAPE);
    ASSERT_TRUE(TypeAndWait(edit1, L"")) << "the keys after Esc did not arrive";
    EXPECT_FALSE(app.WaitForExit(0).has_value()) << "Esc ended the program";
    EXPECT_EQ(WindowText(label5), L"张三!--李四");
    EXPECT_EQ(listener.Heard().size(), 2u) << "Esc ran the test";
    ExpectCleanClose(app);
}

// A held Enter: the keyboard sends the key again and again, and the test runs once, as a held
// mouse button clicks once. The screen reader's hook hears one event.
TEST_F(Velmora, AHeldEnterKeyRunsTheTestOnceFromTheKeyboard) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    const TWinEventListener listener(app.ProcessId(), kLiveRegionChanged);
    ASSERT_TRUE(app.Activate());
    ASSERT_TRUE(TypeAndWait(app.Control("FlatEdit1"), L"张三"));
    for (int repeat = 0; repeat < 10; ++repeat) {
        KeyTransition(VK_RETURN, true);
        Sleep(30);
    }
    KeyTransition(VK_RETURN, false);
    EXPECT_TRUE(TextIs(app.Control("Label5"), L"张三--"));
    EXPECT_EQ(HeardAfter(listener, 1, app), 1u) << "verdicts drawn by one held Enter";
    EXPECT_EQ(WindowText(app.Control("FlatEdit1")), L"张三");
    Key(VK_RETURN);  // and the next press is a test again
    EXPECT_EQ(HeardAfter(listener, 2, app), 2u) << "verdicts drawn after a second Enter";
    ExpectCleanClose(app);
}

// A Chinese name is typed with an input method, whose Enter confirms the letters being composed.
// Wine has no input method here; the keys are what Windows delivers while one composes: the
// WM_IME_STARTCOMPOSITION the method sends, its Enter as VK_PROCESSKEY going down (the method took
// it) and VK_RETURN coming up, then WM_IME_ENDCOMPOSITION. An Enter that arrives as itself while
// the composition is open is the method's too. None runs the test; the next Enter does.
TEST_F(Velmora, AnInputMethodsEnterRunsNothingFromTheKeyboard) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    const TWinEventListener listener(app.ProcessId(), kLiveRegionChanged);
    HWND edit1 = app.Control("FlatEdit1"), label5 = app.Control("Label5");
    ASSERT_TRUE(app.Activate());
    ASSERT_TRUE(TypeAndWait(edit1, L"张三"));
    SendMessageW(edit1, WM_IME_STARTCOMPOSITION, 0, 0);
    KeyTransition(VK_PROCESSKEY, true);
    KeyTransition(VK_RETURN, false);
    KeyTransition(VK_RETURN, true);
    KeyTransition(VK_RETURN, false);
    ASSERT_TRUE(TypeAndWait(edit1, L"")) << "the keys did not arrive";
    SendMessageW(edit1, WM_IME_ENDCOMPOSITION, 0, 0);
    app.Settle();
    EXPECT_EQ(WindowText(label5), L"") << "the input method's Enter ran the test";
    EXPECT_TRUE(listener.Heard().empty());
    Key(VK_RETURN);
    EXPECT_TRUE(TextIs(label5, L"张三--")) << "the Enter after the composition ran nothing";
    EXPECT_EQ(HeardAfter(listener, 1, app), 1u);
    ExpectCleanClose(app);
}

}  // namespace
