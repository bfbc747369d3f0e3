// What only the system sends, in-process: the creation messages sent to windows that live, and
// their destruction sent from another thread, as another program's would arrive (posted, from
// another program, is the scenarios' to show). The guard refuses
// each; a system control that took one would be made again (the system font, no text) or taken
// apart (a list box without its lines).
#include "tests/ui/MainWindow.h"

namespace {

using namespace ui_tests;

// What such a message would change: each window's text and font, and the list box's lines.
struct TState {
    std::vector<std::wstring> texts;
    std::vector<LRESULT> fonts;
    std::vector<std::wstring> lines;
    bool operator==(const TState&) const = default;
};

std::string Describe(const TState& state) {
    std::string said;
    for (std::size_t i = 0; i < state.texts.size(); ++i)
        said += "\"" + Utf8(state.texts[i]) + "\" font " + std::to_string(state.fonts[i]) + "; ";
    return said + std::to_string(state.lines.size()) + " lines in the list box";
}

struct TSent {
    HWND wnd;
    UINT msg;
    LPARAM lp;
};

DWORD WINAPI SendFromHere(void* parameter) {
    const auto& sent = *static_cast<const TSent*>(parameter);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(sent.wnd, sent.msg, 0, sent.lp, SMTO_NORMAL, 5000, &result);
    return 0;
}

class Guard : public MainWindow {
protected:
    std::vector<HWND> Windows() const {
        std::vector<HWND> windows{form->Handle()};
        for (const Row& row : Rows()) windows.push_back(row.wnd);
        return windows;
    }
    TState State() const {
        TState state;
        for (HWND wnd : Windows()) {
            state.texts.push_back(WindowText(wnd));
            state.fonts.push_back(SendMessageW(wnd, WM_GETFONT, 0, 0));
        }
        HWND list = form->FlatListBox1->Handle();
        for (LRESULT i = 0, count = SendMessageW(list, LB_GETCOUNT, 0, 0); i < count; ++i) {
            std::wstring line(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)),
                              L'\0');
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
            state.lines.push_back(line);
        }
        return state;
    }
    // Sends the message to every window of the form from a thread of its own, as another program's
    // send arrives, and lets it be handled.
    void SendFromAnotherThread(UINT msg, LPARAM lp) {
        for (HWND wnd : Windows()) {
            TSent sent{wnd, msg, lp};
            HANDLE thread = CreateThread(nullptr, 0, &SendFromHere, &sent, 0, nullptr);
            ASSERT_TRUE(thread);
            EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
            CloseHandle(thread);
        }
    }
};

TEST_F(Guard, WhatOnlyTheSystemSendsChangesNoWindowThatLives) {
    Press(L"\u5F20\u4E09", L"\u674E\u56DB");
    const TState before = State();
    ASSERT_EQ(before.lines.size(), 3u) << "the disclaimer's lines";
    CREATESTRUCTW again{};  // a creation as the system would describe it: no text, another class
    again.lpszName = L"";
    again.lpszClass = L"EDIT";
    const auto creation = reinterpret_cast<LPARAM>(&again);
    const struct {
        const char* what;
        UINT msg;
        LPARAM lp;
        bool otherThread;
    } messages[] = {
        {"WM_NCCREATE", WM_NCCREATE, creation, false},
        {"WM_CREATE", WM_CREATE, creation, false},
        {"WM_NCCREATE from another thread", WM_NCCREATE, creation, true},
        {"WM_CREATE from another thread", WM_CREATE, creation, true},
        {"WM_DESTROY from another thread", WM_DESTROY, 0, true},
        {"WM_NCDESTROY from another thread", WM_NCDESTROY, 0, true},
    };
    for (const auto& m : messages) {
        SCOPED_TRACE(m.what);
        if (m.otherThread) {
            SendFromAnotherThread(m.msg, m.lp);
        } else {
            for (HWND wnd : Windows()) SendMessageW(wnd, m.msg, 0, m.lp);
        }
        Pump();
        const TState after = State();
        EXPECT_TRUE(after == before) << "now " << Describe(after) << "\nwas " << Describe(before);
    }
    Press(L"\u7532", L"\u4E59");
    EXPECT_EQ(WindowText(form->Label5->Handle()), L"\u7532--\u4E59");
}

}  // namespace
