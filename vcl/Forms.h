#pragma once
// TForm: a top-level window built from design data and scaled to its DPI; TApplication: the
// taskbar button (the main form's, or an empty window's that owns the forms), the main form and
// the message loop.

#include <windows.h>

#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Controls.h"

namespace vcl {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject& sender, TCloseAction& action)>;

// A form's own settings, in 96-dpi design pixels (PixelsPerInch is the design's DPI).
struct TFormDesign {
    int Left, Top, Width, Height;  // outer rectangle, frame and title bar included
    const wchar_t* Caption;
    TColor Color;
    TFont Font;
    const wchar_t* Icon;  // icon group resource name
    int PixelsPerInch;
    int TextHeight;
    // What the window will show beyond its controls' texts at start (results to come, what
    // people type): the fonts are chosen to have these glyphs too.
    std::span<const std::wstring_view> ShownTexts = {};
};

class TForm : public TWinControl {
public:
    TForm(TComponent* owner, const TFormDesign& design);
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    ~TForm() override;

    TCloseEvent OnClose;

    int Dpi() const noexcept override { return dpi_; }
    HFONT RealiseFont(const TFont& font) override;
    HFONT RealisedFont(const TFont& font) const noexcept override { return fonts_.Find(font, dpi_); }
    const TFormDesign& Design() const noexcept { return design_; }

    void Show() noexcept;
    void Hide() noexcept;
    // Asks OnClose; unless it answers caNone, hides the form (the main form ends the application).
    void Close();

protected:
    // Chooses the fonts for what the controls show and creates the controls' windows in the Z
    // order of tabbing and captions; call once all controls have their design settings.
    void Loaded();
    TCreateParams CreateParams() const override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp) noexcept override;
    void ForgetWindow() noexcept override;  // and its controls', which went with it

private:
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
    void CreateFormHandle();
    // Makes the fonts and icons for the new DPI first; a failure throws and leaves the window as it
    // was. Then the window and its controls take them, and the old ones go last.
    void ChangeDpi(int dpi, const RECT* suggested);
    void RestoreFocus() noexcept;
    void SystemColorsChanged(UINT msg, WPARAM wp, LPARAM lp) noexcept;
    TWinControl* ChildControl(HWND wnd) const noexcept;
    std::vector<TWinControl*> Controls() const;  // the owned controls placed on this form

    TFormDesign design_;
    int dpi_ = 96;
    TFontMapper fonts_;
    TIconHandle bigIcon_, smallIcon_;
    HWND lastFocus_ = nullptr;
    bool closing_ = false;
};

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

// Where a window whose designed top-left is `place` goes on a work area. Where its whole outer
// rectangle fits it stays; otherwise it moves the least that makes it fit, and a window wider or
// taller than the work area goes to the area's left or top edge, where its title bar can be
// reached. It is never centred and never shrunk.
POINT PlaceOnWorkArea(POINT place, SIZE size, const RECT& work) noexcept;
// The seam: the question a new window's placement asks of its monitor, replaceable where the work
// area cannot be set (Wine's virtual desktop has no taskbar); nullptr restores GetMonitorInfoW.
using TMonitorInfoQuery = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
void SetMonitorInfoQuery(TMonitorInfoQuery query) noexcept;

// DPI helpers that work from Windows Vista on: per-DPI functions are looked up at run time.
int SystemDpi() noexcept;
int WindowDpi(HWND wnd, int fallback) noexcept;

}  // namespace vcl
