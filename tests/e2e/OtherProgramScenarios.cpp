// What another program may send or post: what only the system sends, and a close of a control.
#include "tests/e2e/Scenario.h"

namespace {

using namespace e2e;

// The windows of ours another program can reach: the form, its ten controls, and the application
// window where there is one.
std::vector<std::pair<std::string, HWND>> ReachableWindows(const TVelmora& app) {
    std::vector<std::pair<std::string, HWND>> windows{{"the form", app.Form()}};
    for (const TDesignRect& row : kDesign) windows.emplace_back(row.name, app.Control(row.name));
    if (app.TaskbarWindow() != app.Form()) windows.emplace_back("the application window", app.TaskbarWindow());
    return windows;
}

// What another program's message could change without a person seeing it at once: each reachable
// window's text and font, and the list box's lines (a control the system made again, or took
// apart, loses them).
struct TState {
    std::vector<std::wstring> texts;
    std::vector<LRESULT> fonts;
    LRESULT lines = 0;
    std::vector<LRESULT> lineLengths;
    bool operator==(const TState&) const = default;
};

TState StateOf(const TVelmora& app) {
    TState state;
    for (const auto& [name, wnd] : ReachableWindows(app)) {
        state.texts.push_back(WindowText(wnd));
        DWORD_PTR font = 0;
        SendMessageTimeoutW(wnd, WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &font);
        state.fonts.push_back(static_cast<LRESULT>(font));
    }
    HWND list = app.Control("FlatListBox1");
    state.lines = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < state.lines; ++i)
        state.lineLengths.push_back(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
    return state;
}

// Where two states differ, said for a person.
std::string Differences(const TVelmora& app, const TState& before, const TState& after) {
    std::string said;
    const auto windows = ReachableWindows(app);
    for (std::size_t i = 0; i < windows.size() && i < before.texts.size() && i < after.texts.size(); ++i) {
        if (before.texts[i] != after.texts[i])
            said += windows[i].first + "'s text became \"" + Utf8(after.texts[i].substr(0, 40)) + "\"; ";
        if (before.fonts[i] != after.fonts[i]) said += windows[i].first + "'s font changed; ";
    }
    if (before.lines != after.lines || before.lineLengths != after.lineLengths)
        said += "the list box has " + std::to_string(after.lines) + " lines, not " + std::to_string(before.lines);
    return said;
}

// A program handles sent messages before posted ones, and posted ones in the order they came: once
// one posted last has done what it does, those before it have been handled too.
::testing::AssertionResult PostedMessagesHandled(const TVelmora& app) {
    HWND field = app.Control("FlatEdit1");
    PostMessageW(field, EM_SETSEL, 1, 1);
    std::string seen;
    if (WaitUntil([&] { return SendMessageW(field, EM_GETSEL, 0, 0) == MAKELONG(1, 1); }, 10000,
                  [&] { return std::to_string(SendMessageW(field, EM_GETSEL, 0, 0)); }, seen))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a message posted last was not handled (selection " << seen << ")";
}

// What a window of ours answers after another program's attempts: alive, answering, every control
// at its place, the window where it was; then a test as a person does it and a normal close.
void ExpectItAllStillWorks(TVelmora& app, const RECT& placeBefore) {
    ASSERT_FALSE(app.WaitForExit(0).has_value()) << "the program ended";
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(app.Form(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &answer))
        << "the window does not answer";
    app.Settle();
    for (const TDesignRect& row : kDesign) EXPECT_TRUE(app.Control(row.name)) << row.name << " is not at its place";
    RECT place;
    GetWindowRect(app.Form(), &place);
    EXPECT_TRUE(EqualRect(&place, &placeBefore)) << "the window moved or changed its size";
    TypeBothNamesAndPress(app);
    EXPECT_TRUE(IsVerdict(WindowText(app.Control("Label6"))));
    ExpectCleanClose(app);
}

// What only the system sends, sent and posted by another program with values that would do harm if
// they got through: a second creation with a CREATESTRUCT of its own, a rectangle and a word-break
// procedure at addresses that are not there, a dpi Windows can set, and the destruction of windows
// that are to live. Sent, the guard refuses them in every window procedure of ours; posted, the
// thread's filter drops them. Every window keeps its text and font and the list box its lines (a
// system control made again takes the system font; one destroyed loses its lines); a word-break
// is then asked for (Ctrl+Left), and everything works.
TEST_F(Velmora, WhatOnlyTheSystemSendsFromAnotherProgramDoesNothing) {
    const auto nowhere = static_cast<LPARAM>(0x10);
    CREATESTRUCTW again{};  // the system copies it across; what it points at is not there
    again.lpCreateParams = reinterpret_cast<void*>(nowhere);
    again.lpszClass = L"TForm";
    const auto creation = reinterpret_cast<LPARAM>(&again);
    const struct {
        const char* name;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    } messages[] = {
        {"WM_NCCREATE", WM_NCCREATE, 0, creation},
        {"WM_CREATE", WM_CREATE, 0, creation},
        {"WM_DPICHANGED", WM_DPICHANGED, MAKEWPARAM(192, 192), nowhere},
        {"EM_SETWORDBREAKPROC", EM_SETWORDBREAKPROC, 0, nowhere},
        {"WM_DESTROY", WM_DESTROY, 0, 0},
        {"WM_NCDESTROY", WM_NCDESTROY, 0, 0},
    };
    const TRenamedCopy renamed(L"posted.exe");  // with the application window
    ASSERT_TRUE(renamed.Copied()) << GetLastError();
    for (const bool post : {false, true}) {
        for (const std::wstring& exe : {ExePath(), renamed.Path()}) {
            SCOPED_TRACE(Utf8(exe) + (post ? ", posted" : ", sent"));
            TVelmora app(exe);
            ASSERT_TRUE(app.Form());
            RECT place;
            GetWindowRect(app.Form(), &place);
            TypeBothNamesAndPress(app);  // texts in every field and line, which must stay
            Key(VK_TAB);                 // and the focus back in the first field
            ASSERT_TRUE(FocusIs(app, app.Control("FlatEdit1"), "FlatEdit1"));
            const TState before = StateOf(app);
            for (const auto& [name, wnd] : ReachableWindows(app)) {
                ASSERT_TRUE(wnd) << name << " is not at its place";
                for (const auto& m : messages) {
                    // Sent, a dpi change is the form's to make, by its placement rule: the window's
                    // own dpi, whose rectangle must go unread.
                    const WPARAM wp = m.msg == WM_DPICHANGED && !post ? MAKEWPARAM(app.Dpi(), app.Dpi()) : m.wp;
                    if (post) {
                        // The system itself refuses to post the creation messages (they carry a
                        // pointer it would have to copy); whatever it lets through must be dropped.
                        const bool refused = m.msg == WM_NCCREATE || m.msg == WM_CREATE;
                        EXPECT_NE(PostMessageW(wnd, m.msg, wp, m.lp) != FALSE, refused) << m.name << " to " << name;
                    } else {
                        DWORD_PTR answer = 0;
                        EXPECT_TRUE(
                            SendMessageTimeoutW(wnd, m.msg, wp, m.lp, SMTO_ABORTIFHUNG, WaitBudget(5000), &answer))
                            << m.name << " to " << name << ": no answer";
                    }
                }
            }
            if (post) {
                ASSERT_TRUE(PostedMessagesHandled(app));
            }
            const TState after = StateOf(app);
            EXPECT_TRUE(after == before) << Differences(app, before, after);
            ASSERT_TRUE(app.Activate());
            for (const char* name : {"FlatEdit1", "FlatEdit2"}) {
                HWND field = app.Control(name);
                SetWindowTextW(field, L"");
                if (field == app.Control("FlatEdit2")) Key(VK_TAB);
                ASSERT_TRUE(FocusIs(app, field, name));
                ASSERT_TRUE(TypeAndWait(field, L"word break")) << name;
                Key(VK_LEFT, {VK_CONTROL});  // the edit's own word-break finds where "break" starts
                std::string seen;
                EXPECT_TRUE(WaitUntil([&] { return SendMessageW(field, EM_GETSEL, 0, 0) == MAKELONG(5, 5); }, 10000,
                                      [&] { return std::to_string(SendMessageW(field, EM_GETSEL, 0, 0)); }, seen))
                    << name << ": the caret is not before \"break\" (" << seen << ")";
                SetWindowTextW(field, L"");
            }
            Key(VK_TAB);
            ASSERT_TRUE(FocusIs(app, app.Control("FlatEdit1"), "FlatEdit1"));
            ExpectItAllStillWorks(app, place);
        }
    }
}

// A control closes only with its form: another program's WM_CLOSE, sent or posted, to any of them
// leaves each in its place with its text and font, and the form still closes as it should.
TEST_F(Velmora, AControlStaysWhenAnotherProgramClosesIt) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    RECT place;
    GetWindowRect(app.Form(), &place);
    TypeBothNamesAndPress(app);
    Key(VK_TAB);
    ASSERT_TRUE(FocusIs(app, app.Control("FlatEdit1"), "FlatEdit1"));
    const TState before = StateOf(app);
    for (const TDesignRect& row : kDesign) {
        HWND control = app.Control(row.name);
        ASSERT_TRUE(control) << row.name << " is not at its place";
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutW(control, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, WaitBudget(5000), &answer))
            << row.name;
        EXPECT_TRUE(PostMessageW(control, WM_CLOSE, 0, 0)) << row.name;
    }
    ASSERT_TRUE(PostedMessagesHandled(app));
    const TState after = StateOf(app);
    EXPECT_TRUE(after == before) << Differences(app, before, after);
    for (const char* field : {"FlatEdit1", "FlatEdit2"}) SetWindowTextW(app.Control(field), L"");
    ExpectItAllStillWorks(app, place);
}

}  // namespace
