#pragma once
// TApplication: the taskbar button (the main form's, or an empty window's that owns the forms), the
// main form, the message loop, start-up failures, and the standard error box (ShowException,
// declared in vcl/SysUtils.h).

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace vcl {

class TForm;

class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication() override;

    // Takes the exe's name as the title, which the taskbar button shows.
    void Initialize() noexcept;
    // The owner window for a form about to be made with this caption. The first form's decides:
    // the application window is made (titled with the exe's name, owner of every form) unless
    // that caption is the title already.
    HWND OwnerFor(std::wstring_view caption);
    // The first form created becomes the main form. A form that cannot be made (no memory, no
    // window) is reported the standard way, and the application ends without running.
    template <class T>
    void CreateForm(T*& reference) noexcept {
        try {
            T& form = CreateComponent<T>();
            reference = &form;
            if (!mainForm_) mainForm_ = &form;
        } catch (...) {
            StartupFailed();
        }
    }
    // Shows the main form and dispatches messages until Terminate; then destroys the forms.
    void Run() noexcept;
    // What the process ends with: 0, or 1 after a start-up failure.
    int ExitCode() const noexcept { return exitCode_; }
    void Terminate() noexcept;
    bool Terminated() const noexcept { return terminated_; }
    void Minimize() noexcept;
    void Restore() noexcept;

    HWND Handle() const noexcept { return handle_; }  // the application window, if there is one
    TForm* MainForm() const noexcept { return mainForm_; }
    const std::wstring& Title() const noexcept { return title_; }

private:
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) noexcept;
    void StartupFailed() noexcept;  // inside the handler of what failed

    HWND handle_ = nullptr;
    bool creating_ = false;  // inside the CreateWindowEx of the application window
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    int exitCode_ = 0;
    std::wstring title_;
};

extern TApplication* Application;

// What the message loop does with each message it takes from the queue: a key pressed goes first
// to the control it was pressed in (its OnKeyDown), then Tab and the other dialog keys to the
// form, and the rest is translated and dispatched.
void ProcessMessage(MSG& msg) noexcept;

}  // namespace vcl
