// Focus and keys from outside: where the focus starts and comes back to, Tab, Enter and Esc.
#include "tests/e2e/Scenario.h"

namespace {

using namespace e2e;

TEST_F(Velmora, FocusStartsInTheFirstFieldAndTabCyclesTheTwoFieldsBothWays) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    HWND edit1 = app.Control("FlatEdit1"), edit2 = app.Control("FlatEdit2");
    ASSERT_TRUE(FocusIs(app, edit1, "FlatEdit1"));
    ASSERT_TRUE(app.Activate());
    struct Step {
        bool shift;
        HWND expected;
        const char* name;
    };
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

// Enter and Esc in either field: the button is no default button and there is no cancel button, so
// neither presses nor closes anything, and the fields keep what was typed.
TEST_F(Velmora, EnterAndEscInAFieldNeitherPressNorClose) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    ASSERT_TRUE(app.Activate());
    for (const char* field : {"FlatEdit1", "FlatEdit2"}) {
        SCOPED_TRACE(field);
        ASSERT_TRUE(FocusIs(app, app.Control(field), field));
        ASSERT_TRUE(TypeAndWait(app.Control(field), L"张三"));
        Key(VK_RETURN);
        Key(VK_ESCAPE);
        ASSERT_TRUE(TypeAndWait(app.Control(field), L"")) << "the keys after Enter and Esc did not arrive";
        EXPECT_FALSE(app.WaitForExit(0).has_value()) << "the program ended";
        EXPECT_EQ(WindowText(app.Control(field)), L"张三");
        EXPECT_EQ(WindowText(app.Control("Label5")), L"") << "something pressed the button";
        EXPECT_TRUE(FocusIs(app, app.Control(field), field));
        Key(VK_TAB);
    }
    ExpectCleanClose(app);
}

}  // namespace
