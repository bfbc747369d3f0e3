// Screens and DPI from outside: the layout at the prefix's dpi with a screenshot, and the whole
// window on the screen at every size.
#include "tests/e2e/Scenario.h"

namespace {

using namespace e2e;

// Layout at the DPI of the prefix, checked from outside, with a screenshot for a person.
TEST_F(Velmora, WindowAtItsDpiWithAScreenshot) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    const char* expected = std::getenv("VELMORA_EXPECT_DPI");
    EXPECT_EQ(app.Dpi(), expected ? std::atoi(expected) : 96);
    // The process is the build that was meant: a 32-bit exe runs under WOW64.
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(app.Process(), &wow64));
    EXPECT_EQ(wow64 != FALSE, ExeArch() == "i686") << "the exe under test is not the " << ExeArch() << " build";
    RECT outer;
    GetWindowRect(app.Form(), &outer);
    EXPECT_EQ(outer.left, 244);
    EXPECT_EQ(outer.top, 137);
    EXPECT_EQ(outer.bottom - outer.top, app.Scale(386));
    for (const TDesignRect& row : kDesign) EXPECT_TRUE(app.Control(row.name)) << row.name << " is not at its place";
    TypeBothNamesAndPress(app);
    app.Settle();  // painted
    // One picture per Wine set-up (locale and fonts), for a person to look at.
    const char* setup = std::getenv("VELMORA_WINE_SETUP");
    std::wstring path = L"e2e-window-" + std::to_wstring(app.Dpi()) + L"dpi" + (ExeArch() == "i686" ? L"-i686" : L"");
    if (setup && std::string(setup) != "zh_CN") path += L"-" + std::wstring(setup, setup + std::strlen(setup));
    EXPECT_TRUE(app.Screenshot(path + L".png"));
    ExpectCleanClose(app);
}

// The whole window opens on the work area: at its designed place where it fits, else moved the
// least that makes it fit, and to the top or left edge where it is larger than the screen. Wine's
// virtual desktop has no taskbar: the work area is the screen.
TEST_F(Velmora, TheWholeWindowOpensOnTheScreen) {
    const struct {
        int dpi, width, height;  // the screen
        POINT place;             // where the outer rectangle's top-left goes
    } screens[] = {
        {96, 1024, 768, {244, 137}},  {96, 800, 600, {244, 137}},
        {96, 640, 480, {244, 94}},    {144, 1024, 768, {244, 137}},
        {144, 1280, 720, {244, 137}}, {144, 800, 600, {230, 21}},  // 570 x 579: left and up
        {144, 640, 480, {70, 0}},                                  // taller than the screen: at its top
    };
    const char* expected = std::getenv("VELMORA_EXPECT_DPI");
    const int dpi = expected ? std::atoi(expected) : 96;
    for (const auto& screen : screens) {
        if (screen.dpi != dpi) continue;
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        const TScreenSize size(screen.width, screen.height);
        ASSERT_TRUE(size.Changed()) << "the virtual desktop did not take the size";
        TVelmora app(ExePath());
        ASSERT_TRUE(app.Form());
        RECT outer;
        GetWindowRect(app.Form(), &outer);
        EXPECT_EQ(outer.left, screen.place.x);
        EXPECT_EQ(outer.top, screen.place.y);
        EXPECT_EQ(outer.right - outer.left, app.Scale(380)) << "never shrunk";
        EXPECT_LE(outer.right, screen.width) << "the close box is off the screen";
        if (screen.width < 1024) {  // a picture for a person to look at, of the whole screen
            ASSERT_TRUE(app.Activate());
            TypeBothNamesAndPress(app);
            app.Settle();
            const std::wstring path = L"e2e-screen-" + std::to_wstring(screen.width) + L"x" +
                                      std::to_wstring(screen.height) + L"-" + std::to_wstring(dpi) + L"dpi.png";
            EXPECT_TRUE(testing_support::WriteWindowPng(GetDesktopWindow(), path));
        }
        std::printf("%dx%d at %d dpi: the window at %ld,%ld, %ldx%ld\n", screen.width, screen.height, dpi, outer.left,
                    outer.top, outer.right - outer.left, outer.bottom - outer.top);
        ExpectCleanClose(app);
    }
}

}  // namespace
