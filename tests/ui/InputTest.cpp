// Focus and keys, in-process: the tab order, Enter and Esc, the fields' limits and word breaks,
// and the button, which clicks on release over it only.
#include <commctrl.h>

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

// A key as the keyboard puts it in the queue, handed to the program's loop: its character, if the
// loop translates it, comes after it in the queue, and is handled too.
void KeyDownAsTheQueueHasIt(HWND field, WPARAM key, LPARAM flags) {
    MSG msg{field, WM_KEYDOWN, key, flags, 0, {}};
    vcl::ProcessMessage(msg);
}

// What reached a window while this lived: each message's number, and a WM_CHAR's character.
class TMessageSpy {
public:
    explicit TMessageSpy(HWND wnd) : wnd_(wnd) { SetWindowSubclass(wnd_, &Spy, 7, reinterpret_cast<DWORD_PTR>(this)); }
    ~TMessageSpy() { RemoveWindowSubclass(wnd_, &Spy, 7); }
    TMessageSpy(const TMessageSpy&) = delete;
    TMessageSpy& operator=(const TMessageSpy&) = delete;
    std::vector<WPARAM> chars;

private:
    static LRESULT CALLBACK Spy(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
        if (msg == WM_CHAR) reinterpret_cast<TMessageSpy*>(self)->chars.push_back(wp);
        return DefSubclassProc(wnd, msg, wp, lp);
    }
    HWND wnd_;
};

// Enter in either field is the button's click: the main key and the keypad's (an extended key),
// with the focus and the caret left where they were, and no character typed (which would beep). A
// held key's repeats and an input method's keys press nothing; Esc neither presses nor closes.
TEST_F(MainWindow, EnterInAFieldPressesOncePerPressAndEscNothing) {
    bool closed = false;
    form->OnClose = [&](vcl::TObject&, vcl::TCloseAction&) { closed = true; };
    int clicks = 0;
    const vcl::TNotifyEvent click = form->FlatButton1->OnClick;
    form->FlatButton1->OnClick = [&](vcl::TObject& sender) {
        ++clicks;
        click(sender);
    };
    constexpr LPARAM kEnter = 0x001C0001, kKeypadEnter = 0x011C0001, kHeld = 0x401C0001, kEsc = 0x00010001;
    struct Case {
        const char* what;
        WPARAM key;
        LPARAM flags;
        int clicks;
    };
    const Case cases[] = {
        {"Enter", VK_RETURN, kEnter, 1},
        {"the keypad's Enter", VK_RETURN, kKeypadEnter, 1},
        {"a held Enter's repeat", VK_RETURN, kHeld, 0},
        {"a key the input method took (VK_PROCESSKEY)", VK_PROCESSKEY, kEnter, 0},
        {"Esc", VK_ESCAPE, kEsc, 0},
    };
    for (flat::TFlatEdit* field : {form->FlatEdit1, form->FlatEdit2}) {
        SetFocus(field->Handle());
        SetWindowTextW(field->Handle(), L"张三");
        SendMessageW(field->Handle(), EM_SETSEL, 1, 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SetWindowTextW(form->Label5->Handle(), L"");
            TMessageSpy spy(field->Handle());
            clicks = 0;
            KeyDownAsTheQueueHasIt(field->Handle(), c.key, c.flags);
            Pump();
            EXPECT_EQ(clicks, c.clicks);
            const std::wstring pair = field == form->FlatEdit1 ? L"张三--" : L"--张三";
            EXPECT_EQ(WindowText(form->Label5->Handle()), c.clicks ? pair : L"");
            EXPECT_FALSE(closed) << "it closed the window";
            EXPECT_EQ(GetFocus(), field->Handle());
            DWORD from = 0, to = 0;
            SendMessageW(field->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            EXPECT_EQ(from, 1u) << "the caret moved";
            EXPECT_EQ(to, 1u);
            if (c.key == VK_RETURN) {
                EXPECT_TRUE(spy.chars.empty()) << "Enter was typed as a character";
            }
        }
        SetWindowTextW(field->Handle(), L"");
    }
    form->OnClose = nullptr;
}

// While an input method composes (from WM_IME_STARTCOMPOSITION to WM_IME_ENDCOMPOSITION, as
// Windows sends them to the field), Enter is the method's: it confirms what was composed and runs
// nothing. The next Enter runs the test; so does one after the focus came back.
TEST_F(MainWindow, EnterThatConfirmsAnInputMethodsLettersRunsNothing) {
    HWND field = form->FlatEdit2->Handle();
    SetFocus(field);
    constexpr LPARAM kEnter = 0x001C0001;
    SendMessageW(field, WM_IME_STARTCOMPOSITION, 0, 0);
    KeyDownAsTheQueueHasIt(field, VK_RETURN, kEnter);
    Pump();
    EXPECT_EQ(WindowText(form->Label5->Handle()), L"") << "the input method's Enter ran the test";
    SendMessageW(field, WM_IME_ENDCOMPOSITION, 0, 0);
    KeyDownAsTheQueueHasIt(field, VK_RETURN, kEnter);
    Pump();
    EXPECT_EQ(WindowText(form->Label5->Handle()), L"--") << "the Enter after the composition ran nothing";
    SendMessageW(field, WM_IME_STARTCOMPOSITION, 0, 0);
    SetFocus(form->FlatEdit1->Handle());
    SetFocus(field);
    SetWindowTextW(form->Label5->Handle(), L"");
    KeyDownAsTheQueueHasIt(field, VK_RETURN, kEnter);
    Pump();
    EXPECT_EQ(WindowText(form->Label5->Handle()), L"--") << "a composition the focus left stayed open";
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
