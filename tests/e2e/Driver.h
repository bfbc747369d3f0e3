#pragma once
// Drives the real Velmora.exe from outside, as a person does: it starts the process, finds the
// window and its controls by their rectangles, types and clicks with SendInput, and reads what
// the window shows with WM_GETTEXT. Every wait is a bounded poll that says what it saw.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/WinePath.h"

namespace e2e {

// Bounded waits are multiplied by VELMORA_WAIT_FACTOR (an emulated exe is slower); assertions never are.
DWORD WaitBudget(DWORD milliseconds);

// Polls until `done` holds or the (scaled) time is up; returns false after calling `describe`
// into `seen`.
bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds, const std::function<std::string()>& describe,
               std::string& seen);

using testing_support::PathFromEnvironment;
using testing_support::WindowsPath;

std::wstring WindowText(HWND wnd);
std::string Utf8(const std::wstring& text);
RECT RectInParent(HWND child, HWND parent);

// The design's rectangle of a control, in 96-dpi client pixels; autoSized ones match by place only.
struct TDesignRect {
    const char* name;
    int left, top, width, height;
    bool autoSized;
};
extern const TDesignRect kDesign[10];
const TDesignRect& Design(const char* name);

// CreateProcessW, tried again a few times, after a short wait and with a line saying so, where it
// fails with an error of Wine's own (1359, an internal error, on a busy machine): the program has
// not run yet, so no failure of its can be hidden. Any other error is final.
bool StartProcess(std::wstring commandLine, PROCESS_INFORMATION& process);

// The processes started from now on run with Wine's err+seh channel on, whose "ignoring exception"
// says that an exception left a callback (a window procedure) and Wine dropped it.
void ReportDroppedExceptions();

// What Wine has reported since this was made, read back from the file all output goes to
// (VELMORA_WINE_OUTPUT, which tools/wine-exec sets); its processes write their reports there too.
class TWineReports {
public:
    TWineReports();
    bool Available() const { return !file_.empty(); }
    // All that was written there since.
    std::string Text() const;
    // The lines saying that an exception was dropped.
    std::vector<std::string> DroppedExceptions() const;

private:
    std::wstring file_;
    LONGLONG start_ = 0;
};

class TVelmora {
public:
    // Starts the exe (path may be a Unix path: Wine maps it through Z:), with an optional tail
    // of command line, and waits for its window to be shown and focused.
    explicit TVelmora(const std::wstring& exe, const std::wstring& arguments = L"", bool waitForFocus = true);
    ~TVelmora();
    TVelmora(const TVelmora&) = delete;
    TVelmora& operator=(const TVelmora&) = delete;

    HWND Form() const { return form_; }
    // The window with the taskbar button: the application window that owns the form, if the
    // program made one (its exe is named other than the form's caption), or else the form.
    HWND TaskbarWindow() const {
        HWND owner = GetWindow(form_, GW_OWNER);
        return owner ? owner : form_;
    }
    // The process's windows that get a button on the taskbar: visible, unowned, no tool window.
    std::vector<HWND> TaskbarButtons() const;
    // All of the process's top-level windows, in Z order.
    std::vector<HWND> TopLevelWindows() const;
    HANDLE Process() const { return process_.hProcess; }
    DWORD ProcessId() const { return process_.dwProcessId; }
    // Whether the program has loaded the DLL (a base name such as L"oleacc.dll").
    bool HasLoaded(const wchar_t* dll) const;
    DWORD ThreadId() const { return process_.dwThreadId; }
    HANDLE Thread() const { return process_.hThread; }
    int Dpi() const { return dpi_; }
    int Scale(int design) const { return MulDiv(design, dpi_, 96); }

    // The child window at the design rectangle of the named control.
    HWND Control(const char* name) const;
    HWND FocusedWindow() const;

    // Brings the window to the front and waits until the program has it active with the focus in
    // one of its controls; false, after saying what it saw, if that does not happen.
    bool Activate() const;
    // Waits until the program has handled all input and painting so far and waits for more.
    void Settle() const;
    // The window as the screen shows it, frame and title bar included, as a PNG file.
    bool Screenshot(const std::wstring& path) const;

    // Waits for the process to end; the exit code, or nullopt if it did not end in time.
    std::optional<DWORD> WaitForExit(DWORD milliseconds) const;

    long GdiObjects() const;
    std::size_t PrivateBytes() const;
    int WindowCount() const;

private:
    PROCESS_INFORMATION process_{};
    HWND form_ = nullptr;
    int dpi_ = 96;
};

// What a screen reader hears of a window, asked as one asks: AccessibleObjectFromWindow from this
// process, name and role of the client object.
struct TAccessible {
    bool found = false;
    std::wstring name;
    long role = 0;
};
TAccessible AccessibleOf(HWND wnd);

// The screen's size in pixels, changed for as long as this lives (Wine's virtual desktop takes the
// sizes of its mode list); then the one before.
class TScreenSize {
public:
    TScreenSize(int width, int height);
    ~TScreenSize();
    TScreenSize(const TScreenSize&) = delete;
    TScreenSize& operator=(const TScreenSize&) = delete;
    bool Changed() const { return changed_; }

private:
    int width_, height_;
    bool changed_ = false;
};

// What a screen reader's hook hears of a process: the win events of one kind, from another
// process's point of view (SetWinEventHook out of context, on a thread of its own that pumps).
class TWinEventListener {
public:
    TWinEventListener(DWORD processId, DWORD event);
    ~TWinEventListener();
    TWinEventListener(const TWinEventListener&) = delete;
    TWinEventListener& operator=(const TWinEventListener&) = delete;
    // The windows the events were raised for, in order, each for the client object itself.
    std::vector<HWND> Heard() const;

private:
    static DWORD WINAPI Listen(void* self);
    static void CALLBACK Hear(HWINEVENTHOOK, DWORD, HWND wnd, LONG object, LONG child, DWORD, DWORD);
    DWORD processId_, event_;
    HANDLE ready_, thread_;
    DWORD threadId_ = 0;
    mutable CRITICAL_SECTION lock_;
    std::vector<HWND> heard_;
};

// Input as a person gives it, to whichever window is in front (TVelmora::Activate first).
// On a new X display (or one just resized) the first injected pointer event can be lost before
// Wine knows where the pointer is: this moves it, clicking nothing.
void MovePointerOnce();
void Type(const std::wstring& text);
void Key(WORD vk, std::initializer_list<WORD> modifiers = {});
// One key going down or up; an extended key is one of the keypad's Enter, the arrows' block, ...
void KeyTransition(WORD vk, bool down, bool extended = false);
void Click(HWND control);
void Paste(const std::wstring& text);  // through the clipboard and Ctrl+V
// Types the text into the field that has the focus and waits until the field has had every key of
// it: input is handled in order, so once a mark typed after it shows, so has the rest (the mark is
// taken away again). False if the mark never shows.
bool TypeAndWait(HWND field, const std::wstring& text);

std::wstring ExePath();  // the exe under test, from VELMORA_EXE
// A file's complete lines (up to each '\n', which is dropped); none if it cannot be read.
std::vector<std::string> ReadLines(const std::wstring& file);
std::vector<std::string> BrowserLog();
// Waits for the browser log to grow to `count` lines, then a moment longer to see no more.
std::vector<std::string> WaitForBrowserLog(std::size_t count);
std::string ExpectedExitPage();

}  // namespace e2e
