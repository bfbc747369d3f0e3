#pragma once
// Controls: design-pixel bounds, parent, font and colour (TControl), and the child window that
// carries them (TWinControl). Every control is a real window, so its text and rectangle are
// what screen readers and tests see.

#include <windows.h>

#include <string>
#include <string_view>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

namespace vcl {

struct TBounds {
    int Left, Top, Width, Height;
};

class TWinControl;

class TControl : public TComponent {
public:
    using TComponent::TComponent;

    TWinControl* Parent() const noexcept { return parent_; }
    const TBounds& Bounds() const noexcept { return bounds_; }
    const TFont& Font() const noexcept;
    bool ParentFont() const noexcept { return parentFont_; }
    TColor Color() const noexcept;
    bool ParentColor() const noexcept { return parentColor_; }
    int TabOrder() const noexcept { return tabOrder_; }
    bool TabStop() const noexcept { return tabStop_; }

    // Set from the design before the window exists; later changes go to the window too.
    void SetParent(TWinControl* parent) noexcept { parent_ = parent; }
    virtual void SetBounds(const TBounds& bounds);
    virtual void SetFont(const TFont& font);  // and ParentFont false
    void SetColor(TColor color);              // and ParentColor false
    void SetParentColor(bool value) noexcept { parentColor_ = value; }
    void SetTabOrder(int order) noexcept { tabOrder_ = order; }
    void SetTabStop(bool value) noexcept { tabStop_ = value; }

protected:
    TBounds bounds_{};
    TFont font_{L"MS Sans Serif", -11, 0, clWindowText, DEFAULT_CHARSET};
    bool parentFont_ = true;
    TColor color_ = clWhite;
    bool parentColor_ = true;
    int tabOrder_ = -1;
    bool tabStop_ = false;

private:
    TWinControl* parent_ = nullptr;
};

class TWinControl : public TControl {
public:
    using TControl::TControl;
    TWinControl(const TWinControl&) = delete;  // the window points back at this object
    TWinControl& operator=(const TWinControl&) = delete;
    ~TWinControl() override;

    HWND Handle() const noexcept { return handle_; }

    std::wstring Text() const;
    virtual void SetText(std::wstring_view text);

    void SetBounds(const TBounds& bounds) override;
    void SetFont(const TFont& font) override;

    virtual int Dpi() const noexcept;
    int Scale(int designPixels) const noexcept { return ScaleToDpi(designPixels, Dpi()); }
    HFONT FontHandle() const noexcept;

    // Creates the child window inside Parent(), with the given control id.
    virtual void CreateHandle(int id);
    // The form's DPI changed: new font first, then the new rectangle; the old font goes last.
    virtual void ApplyDpi();
    // The control this one captions (a label's), for screen readers and the Z order.
    virtual TWinControl* FocusControl() const noexcept { return nullptr; }
    // Appends every text the control shows, so that its font can be chosen to have their glyphs.
    virtual void AppendShownText(std::wstring& out) const { out += text_; }
    // A font for the current DPI that shows what the window shows; the form chooses and owns it.
    virtual HFONT RealiseFont(const TFont& font) { return Parent() ? Parent()->RealiseFont(font) : nullptr; }

    // Messages the parent reflects back to the control that owns the child window.
    HBRUSH CtlColor(HDC dc) noexcept;
    virtual void Command(UINT /*notifyCode*/) {}
    virtual bool DrawItem(const DRAWITEMSTRUCT& /*item*/) noexcept { return false; }

protected:
    struct TCreateParams {
        const wchar_t* ClassName;
        DWORD Style;
        DWORD ExStyle;
    };
    virtual TCreateParams CreateParams() const = 0;
    // The new window has its font; this subclasses it, so that its messages pass through WndProc.
    // Under Wine every message to a subclassed window costs a round trip to the server: a control
    // gives the system's window what it can first, and one that needs its own handling only in
    // some states subclasses once it gets there.
    virtual void HandleCreated() { Subclass(); }
    void Subclass() noexcept;
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) noexcept;
    virtual LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp) noexcept;
    void DestroyHandle() noexcept;
    void SetHandle(HWND wnd) noexcept { handle_ = wnd; }
    virtual void ApplyBounds() noexcept;
    // Where the window goes, in pixels of the current DPI: the design's rectangle, scaled.
    virtual RECT PixelBounds() const noexcept;
    // The background behind the control's text: its colour, unless the control says otherwise.
    virtual COLORREF FaceColor() const noexcept { return ColorToRGB(Color()); }
    // Gives the window the font for the current DPI (its own, or its parent's).
    void ReplaceOwnFont();

    std::wstring text_;

private:
    friend class TForm;  // tells the controls whose windows went with its own
    static LRESULT CALLBACK SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) noexcept;
    void HandleDestroyed() noexcept {
        handle_ = nullptr;
        subclassed_ = false;
    }
    HWND handle_ = nullptr;
    bool subclassed_ = false;
    HFONT ownFont_ = nullptr;  // the form's
};

// Runs an event handler; what escapes it is reported the standard way instead of unwinding
// through the system's window procedures.
void InvokeEvent(const std::function<void()>& handler) noexcept;

}  // namespace vcl
