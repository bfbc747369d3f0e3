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
    HANDLE Process() const { return process_.hProcess; }
    DWORD ThreadId() const { return process_.dwThreadId; }
    int Dpi() const { return dpi_; }
    int Scale(int design) const { return MulDiv(design, dpi_, 96); }

    // The child window at the design rectangle of the named control.
    HWND Control(const char* name) const;
    HWND FocusedWindow() const;

    void Activate() const;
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

// Input as a person gives it, to whichever window is in front (TVelmora::Activate first).
void Type(const std::wstring& text);
void Key(WORD vk, std::initializer_list<WORD> modifiers = {});
void Click(HWND control);
void Paste(const std::wstring& text);  // through the clipboard and Ctrl+V

std::wstring ExePath();  // the exe under test, from VELMORA_EXE
// A file's complete lines (up to each '\n', which is dropped); none if it cannot be read.
std::vector<std::string> ReadLines(const std::wstring& file);
std::vector<std::string> BrowserLog();
// Waits for the browser log to grow to `count` lines, then a moment longer to see no more.
std::vector<std::string> WaitForBrowserLog(std::size_t count);
std::string ExpectedExitPage();

}  // namespace e2e
