#pragma once
// TForm: a top-level window built from design data and scaled to its DPI. (The application, which
// makes and runs the forms, is vcl/Application.h, included here as forms need it.)

#include <windows.h>

#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/Menus.h"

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
    // Offered at the end of the window menu and in the body's context menu (see vcl/Menus.h).
    std::span<const TMenuCommand> MenuCommands;

    int Dpi() const noexcept override { return dpi_; }
    HFONT RealiseFont(const TFont& font) override;
    HFONT RealisedFont(const TFont& font) const noexcept override { return fonts_.Find(font, dpi_); }
    const TFormDesign& Design() const noexcept { return design_; }

    void Show() noexcept;
    void Hide() noexcept;
    // Asks OnClose; unless it answers caNone, hides the form (the main form ends the application).
    void Close();
    // Runs the menu command with this id, if it is one of MenuCommands and enabled; whether it was.
    bool RunCommand(UINT id) noexcept;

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
    // The context menu for a WM_CONTEXTMENU's point, if it is over the body (the title bar's is the
    // window menu); whether it was shown.
    bool ShowContextMenu(LPARAM at) noexcept;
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

// Whether the window is a form's (of the form class), for the message loop's dialog keys.
bool IsFormWindow(HWND wnd) noexcept;

}  // namespace vcl
