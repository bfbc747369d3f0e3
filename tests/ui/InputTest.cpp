// Focus and keys, in-process: the tab order, Enter and Esc, the fields' limits and word breaks,
// and the button, which clicks on release over it only.
#include "tests/ui/MainWindow.h"

namespace {

using namespace ui_tests;

// A word-break procedure is a function the edit calls: set from another thread (of another
// program, as far as the edit can tell) or by a posted message it is refused; the program's own
// code may still set one by a call.
int CALLBACK BreakNowhere(LPWSTR, int, int, int) { return 0; }

DWORD WINAPI SetBreakProcedure(void* edit) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(static_cast<HWND>(edit), EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&BreakNowhere),
                        SMTO_NORMAL, 5000, &result);
    return 0;
}

TEST_F(MainWindow, OnlyTheProgramItselfSetsAWordBreakProcedure) {
    for (HWND edit : {form->FlatEdit1->Handle(), form->FlatEdit2->Handle()}) {
        HANDLE thread = CreateThread(nullptr, 0, &SetBreakProcedure, edit, 0, nullptr);
        ASSERT_TRUE(thread);
        EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
        CloseHandle(thread);
        EXPECT_EQ(SendMessageW(edit, EM_GETWORDBREAKPROC, 0, 0), 0) << "set from another thread";
        PostMessageW(edit, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&BreakNowhere));
        Pump();
        EXPECT_EQ(SendMessageW(edit, EM_GETWORDBREAKPROC, 0, 0), 0) << "set by a posted message";
        SendMessageW(edit, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&BreakNowhere));
        EXPECT_EQ(SendMessageW(edit, EM_GETWORDBREAKPROC, 0, 0), reinterpret_cast<LRESULT>(&BreakNowhere));
    }
}

// No default button and no cancel button: Enter and Esc, as the message loop hands them to the
// dialog manager from either field, press nothing, close nothing and leave the focus where it is.
TEST_F(MainWindow, EnterAndEscInAFieldPressNothing) {
    bool closed = false;
    form->OnClose = [&](vcl::TObject&, vcl::TCloseAction&) { closed = true; };
    for (HWND field : {form->FlatEdit1->Handle(), form->FlatEdit2->Handle()}) {
        SetFocus(field);
        for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
            for (const UINT message : {UINT{WM_KEYDOWN}, UINT{WM_CHAR}, UINT{WM_KEYUP}}) {
                MSG msg{field,
                        message,
                        message == WM_CHAR ? (key == VK_RETURN ? WPARAM{L'\r'} : WPARAM{0x1B}) : key,
                        message == WM_KEYUP ? LPARAM{static_cast<LONG>(0xC01C0001)} : LPARAM{0x001C0001},
                        0,
                        {}};
                if (!IsDialogMessageW(form->Handle(), &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            Pump();
            EXPECT_EQ(WindowText(form->Label5->Handle()), L"") << "Enter or Esc pressed the button";
            EXPECT_FALSE(closed) << "Enter or Esc closed the window";
            EXPECT_EQ(GetFocus(), field);
        }
    }
    form->OnClose = nullptr;
}

// Screen readers name a field by the label just before it in Z order, and know a window of the
// system's button class as a push button; the dialog manager cannot make it the default one.
TEST_F(MainWindow, EachFieldFollowsItsCaptionAndTheButtonIsTheSystems) {
    EXPECT_EQ(GetWindow(form->FlatEdit1->Handle(), GW_HWNDPREV), form->Label1->Handle());
    EXPECT_EQ(GetWindow(form->FlatEdit2->Handle(), GW_HWNDPREV), form->Label2->Handle());
    HWND button = form->FlatButton1->Handle();
    wchar_t className[16] = {};
    GetClassNameW(button, className, 16);
    EXPECT_EQ(lstrcmpiW(className, L"Button"), 0) << Utf8(className);
    SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(MainWindow, FocusStartsInTheFirstFieldAndTabCyclesTheTwoFields) {
    HWND edit1 = form->FlatEdit1->Handle(), edit2 = form->FlatEdit2->Handle();
    EXPECT_EQ(GetFocus(), edit1);
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), edit1, FALSE), edit2);
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), edit2, FALSE), edit1);
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), edit1, TRUE), edit2);
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), edit2, TRUE), edit1);
    // Tab as the message loop hands it to the dialog manager.
    for (HWND expected : {edit2, edit1, edit2}) {
        MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001, 0, {}};
        EXPECT_TRUE(IsDialogMessageW(form->Handle(), &msg));
        EXPECT_EQ(GetFocus(), expected);
    }
    // A click on the button leaves the focus where it was.
    HWND before = GetFocus();
    SendMessageW(form->FlatButton1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(form->FlatButton1->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(GetFocus(), before);
    EXPECT_FALSE(WindowText(form->Label6->Handle()).empty()) << "the click pressed the button";
}

// Away and back: another window takes the activation, and the focus comes back to the field it
// was in, here the second, not to the first, where it goes when none had it yet.
TEST_F(MainWindow, TheFocusComesBackToTheFieldItWasIn) {
    HWND edit2 = form->FlatEdit2->Handle();
    SetFocus(edit2);
    HWND other = CreateWindowExW(0, L"STATIC", L"another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(other);
    SetForegroundWindow(other);
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == other; })) << "the other window did not become active";
    SetForegroundWindow(form->Handle());
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle(); }));
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == edit2; })) << "the focus did not come back to FlatEdit2";
    DestroyWindow(other);
}

// A click is a press and a release over the button; losing the capture in between (activation
// settling) does not cancel it, releasing elsewhere does.
TEST_F(MainWindow, TheButtonClicksOnReleaseOverItOnly) {
    HWND button = form->FlatButton1->Handle(), label5 = form->Label5->Handle();
    RECT client;
    GetClientRect(button, &client);
    const LPARAM inside = MAKELPARAM(client.right / 2, client.bottom / 2);
    const LPARAM outside = MAKELPARAM(client.right + 40, client.bottom + 40);
    struct Case {
        const char* what;
        UINT press;
        bool loseCapture;
        LPARAM release;
        bool clicks;
    };
    const Case cases[] = {
        {"press and release over it", WM_LBUTTONDOWN, false, inside, true},
        {"the second press of a double click", WM_LBUTTONDBLCLK, false, inside, true},
        {"capture lost, released over it", WM_LBUTTONDOWN, true, inside, true},
        {"released elsewhere", WM_LBUTTONDOWN, false, outside, false},
    };
    HWND focus = GetFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowTextW(label5, L"");
        SendMessageW(button, c.press, MK_LBUTTON, inside);
        if (c.loseCapture) ReleaseCapture();
        SendMessageW(button, WM_LBUTTONUP, 0, c.release);
        EXPECT_EQ(WindowText(label5), c.clicks ? L"--" : L"");
        EXPECT_NE(GetCapture(), button);
        EXPECT_EQ(GetFocus(), focus) << "the button never takes the focus";
    }
}

TEST_F(MainWindow, NameFieldsTakeMoreThanTheEditDefaultLimitWhenTyped) {
    // EM_REPLACESEL is the path of typing and pasting, and it honours the limit (WM_SETTEXT does not).
    const std::wstring longName(100000, L'\u5F20');
    SendMessageW(form->FlatEdit1->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(longName.c_str()));
    EXPECT_EQ(GetWindowTextLengthW(form->FlatEdit1->Handle()), 100000);
}

}  // namespace
