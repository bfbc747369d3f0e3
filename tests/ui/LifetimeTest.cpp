// What the window holds and gives back: GDI objects over presses and paints, fonts and handles
// when the form goes, the application's close and taskbar button, and the exe's resources.
#include "tests/ui/MainWindow.h"

namespace {

using namespace ui_tests;

TEST_F(MainWindow, PressesAndPaintsCreateNoGdiObjects) {
    const HANDLE self = GetCurrentProcess();
    ASSERT_GT(testing_support::CountGdiObjects(self), 0);
    auto batch = [&](int presses) {
        for (int i = 0; i < presses; ++i) {
            Press(L"张三&", L"李四");
            RedrawWindow(form->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            SetFocus(i % 2 ? form->FlatEdit1->Handle() : form->FlatEdit2->Handle());
            Pump();
        }
        return testing_support::CountGdiObjects(self);
    };
    batch(20);  // warm-up: the first paints leave cached DCs and bitmaps
    const long first = batch(200);
    const long second = batch(200);
    std::printf("live GDI objects after 220 presses: %ld, after 420: %ld\n", first, second);
    EXPECT_LE(std::labs(second - first), 3);
}

TEST(MainWindowLifetime, DestroyingTheFormReleasesItsFonts) {
    std::vector<HGDIOBJ> fonts;
    {
        TForm1 form(nullptr);
        for (vcl::TWinControl* control : std::initializer_list<vcl::TWinControl*>{
                 &form, form.Label1, form.Label3, form.Label4, form.Label5, form.Label6, form.FlatEdit1}) {
            fonts.push_back(control->FontHandle());
        }
        for (HGDIOBJ font : fonts) ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    }
    for (HGDIOBJ font : fonts) EXPECT_EQ(GetObjectType(font), 0u) << font;
}

// Closed from outside, the window takes the controls' windows with it, subclassed or not: none
// keeps a handle that a later window could be given.
TEST(MainWindowLifetime, WhenTheFormsWindowGoesNoControlKeepsItsHandle) {
    TForm1 form(nullptr);
    form.Label5->SetCaption(std::wstring(10000, L'x'));  // the label's own handling from now on
    std::vector<vcl::TWinControl*> controls;
    for (std::size_t i = 0; i < form.ComponentCount(); ++i) controls.push_back(form.Component(i).AsWinControl());
    ASSERT_EQ(controls.size(), 10u);
    for (vcl::TWinControl* control : controls) ASSERT_TRUE(control && IsWindow(control->Handle()));
    DestroyWindow(form.Handle());
    EXPECT_EQ(form.Handle(), nullptr);
    for (vcl::TWinControl* control : controls) EXPECT_EQ(control->Handle(), nullptr) << control->Text().size();
}

std::vector<std::string> BrowserLog() {
    std::vector<std::string> lines;
    if (const char* path = std::getenv("VELMORA_BROWSER_LOG")) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);  // the address is ASCII
    return out;
}

// Waits for the recording browser to log `count` lines, then a little longer to see no more.
std::vector<std::string> WaitForBrowserLog(std::size_t count) {
    PumpUntil([&] { return BrowserLog().size() >= count; }, 30000);
    Pump(WaitBudget(1500));
    return BrowserLog();
}

TEST(Application, ClosingStraightAfterStartOpensTheExitPageOnceAndEnds) {
    ASSERT_NE(std::getenv("VELMORA_BROWSER_LOG"), nullptr)
        << "needs the recording browser of the Wine test environment";
    const std::size_t before = BrowserLog().size();
    {
        vcl::TApplication application;
        application.Initialize();
        TForm1* main = nullptr;
        application.CreateForm(main);
        ASSERT_EQ(application.MainForm(), main);
        HWND appWindow = application.Handle();
        // Its caption is not the exe's name: an application window carries the taskbar button with
        // that name, and owns the form.
        EXPECT_EQ(WindowText(appWindow), L"ui_tests");
        EXPECT_EQ(GetWindow(main->Handle(), GW_OWNER), appWindow);
        for (WPARAM size : {WPARAM{ICON_BIG}, WPARAM{ICON_SMALL}}) {  // the taskbar's, Alt+Tab's: the form's
            const LRESULT icon = SendMessageW(appWindow, WM_GETICON, size, 0);
            EXPECT_NE(icon, 0);
            EXPECT_EQ(icon, SendMessageW(main->Handle(), WM_GETICON, size, 0));
        }
        PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
        PostMessageW(main->Handle(), WM_CLOSE, 0, 0);  // a second request in flight changes nothing
        application.Run();
        EXPECT_EQ(application.ComponentCount(), 0u) << "the form is destroyed after the loop";
        EXPECT_TRUE(application.Terminated());
    }
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    const auto log = WaitForBrowserLog(before + 1);
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back(), Narrow(ExitPageUrl));
    EXPECT_EQ(Narrow(ExitPageUrl), std::string("http://") + VELMORA_EXIT_HOST + "/suanming/qinglv/index.asp?tavu");
}

// Minimised with its minimise box, the form leaves the screen for the taskbar button; restored from
// the button, it comes back. The button is an application window's, which owns the form, where the
// form's caption is not the exe's name ("ui_tests" here); where it is, the form carries the button
// itself and no application window is made.
TEST(Application, MinimiseAndRestoreGoThroughTheTaskbarButton) {
    static constexpr vcl::TFormDesign kTitled = {
        .Left = 100,
        .Top = 100,
        .Width = 200,
        .Height = 150,
        .Caption = L"ui_tests",  // this test exe's name
        .Color = vcl::clWhite,
        .Font = {L"MS Sans Serif", -11, 0, vcl::clWindowText, DEFAULT_CHARSET},
        .Icon = L"MAINICON",
        .PixelsPerInch = 96,
        .TextHeight = 13,
    };
    struct TTitledForm : vcl::TForm {
        explicit TTitledForm(vcl::TComponent* owner) : TForm(owner, kTitled) {}
    };
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled ? "captioned with the exe's name" : "as designed");
        vcl::TApplication application;
        application.Initialize();
        vcl::TForm* main = nullptr;
        if (titled) {
            TTitledForm* form = nullptr;
            application.CreateForm(form);
            main = form;
        } else {
            TForm1* form = nullptr;
            application.CreateForm(form);
            if (form) form->OnClose = nullptr;  // no exit page from this test
            main = form;
        }
        ASSERT_TRUE(main);
        EXPECT_EQ(application.Handle() == nullptr, titled);
        HWND taskbar = titled ? main->Handle() : application.Handle();
        EXPECT_EQ(GetWindow(main->Handle(), GW_OWNER), titled ? nullptr : taskbar);
        EXPECT_NE(SendMessageW(taskbar, WM_GETICON, ICON_BIG, 0), 0);
        if (!titled) ShowWindow(taskbar, SW_SHOWNA);
        main->Show();
        Pump();
        SendMessageW(main->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(PumpUntil([&] { return IsIconic(taskbar) && (titled || !IsWindowVisible(main->Handle())); }))
            << "not down to the taskbar button";
        SendMessageW(taskbar, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main->Handle()) && !IsIconic(main->Handle()); }))
            << "not back from the taskbar button";
        EXPECT_FALSE(IsIconic(taskbar));
    }
}

// Per-monitor aware, as the manifest asks. Wine 8 makes every process per-monitor v1 whatever it
// asks; Wine 10 (the set-ups tools/wine10 runs, which say so in VELMORA_WINE10), like Windows 10,
// gives the manifest's per-monitor v2.
TEST(Resources, TheProgramRunsPerMonitorAware) {
    const DPI_AWARENESS_CONTEXT context = GetThreadDpiAwarenessContext();
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(context), DPI_AWARENESS_PER_MONITOR_AWARE);
    if (std::getenv("VELMORA_WINE10")) {
        EXPECT_TRUE(AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    }
}

// The manifest as the running program sees it. (The icon and the manifest in the exe itself are
// tests/pe/check-exe's.)
TEST(Resources, ManifestAsksForPerMonitorV2WithFallbacks) {
    wchar_t value[128] = {};
    SIZE_T written = 0;
    ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                     L"dpiAwareness", value, 128, &written));
    EXPECT_STREQ(value, L"PerMonitorV2, PerMonitor");
    ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware",
                                     value, 128, &written));
    EXPECT_STREQ(value, L"true/pm");
    // Common Controls 6 comes from the side-by-side store, not system32.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
    std::wstring lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
    EXPECT_NE(lower.find(L"winsxs"), std::wstring::npos);
}

}  // namespace
