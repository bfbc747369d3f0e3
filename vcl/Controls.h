#pragma once
// Controls: design-pixel bounds, parent, font and colour (TControl), and the child window that
// carries them (TWinControl). Every control is a real window, so its text and rectangle are
// what screen readers and tests see.

#include <windows.h>

#include <string>
#include <string_view>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Guard.h"
#include "vcl/SysUtils.h"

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
    TWinControl(const TWinControl&) = delete;  // the window is bound to this object
    TWinControl& operator=(const TWinControl&) = delete;
    ~TWinControl() override;

    HWND Handle() const noexcept { return handle_; }
    TWinControl* AsWinControl() noexcept override { return this; }

    // A key pressed while the control has the focus, before the form's dialog keys (Tab) and the
    // control's own use of it. A key the handler takes (sets to 0) goes no further: the control
    // neither acts on it nor types its character.
    TKeyEvent OnKeyDown;
    // Raises OnKeyDown for a WM_KEYDOWN of the control's (what the message loop calls); whether the
    // handler took the key. While an input method composes in the control its keys are the input
    // method's, and none is raised: the Enter that confirms what was composed is the method's. (A
    // key the method takes for itself Windows hands on as VK_PROCESSKEY, whatever key it was.)
    bool KeyDown(WPARAM key, LPARAM flags) noexcept;

    std::wstring Text() const;
    virtual void SetText(std::wstring_view text);

    void SetBounds(const TBounds& bounds) override;
    void SetFont(const TFont& font) override;

    virtual int Dpi() const noexcept;
    int Scale(int designPixels) const noexcept { return ScaleToDpi(designPixels, Dpi()); }
    HFONT FontHandle() const noexcept;

    // Creates the child window inside Parent(), with the given control id; throws EOSError if the
    // system makes none.
    virtual void CreateHandle(int id);
    // The form's DPI changed and its fonts for the new DPI exist: new font first, then the new
    // rectangle. Fails in nothing.
    virtual void ApplyDpi() noexcept;
    // The control this one captions (a label's), for screen readers and the Z order.
    virtual TWinControl* FocusControl() const noexcept { return nullptr; }
    // Appends every text the control shows, so that its font can be chosen to have their glyphs.
    virtual void AppendShownText(std::wstring& out) const { out += text_; }
    // A font for the current DPI that shows what the window shows; the form chooses and owns it,
    // and throws EOSError if it cannot be made.
    virtual HFONT RealiseFont(const TFont& font) { return Parent() ? Parent()->RealiseFont(font) : nullptr; }
    // The font already realised for the current DPI (the form makes them all before a DPI change).
    virtual HFONT RealisedFont(const TFont& font) const noexcept {
        return Parent() ? Parent()->RealisedFont(font) : nullptr;
    }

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
    // The new window has its font; this subclasses it, so that its messages pass through the
    // guard's refusals and WndProc. Every control of ours is subclassed (a control that is not
    // would obey another program's WM_CLOSE). Under Wine every message to a subclassed window
    // costs a round trip to the server: the system's window gets its font and contents first.
    virtual void HandleCreated() { Subclass(); }
    void Subclass() noexcept;
    // What the window does with a message; an exception that escapes is reported (Dispatch).
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp) noexcept;
    void DestroyHandle() noexcept;
    virtual void ApplyBounds() noexcept;
    // Where the window goes, in pixels of the current DPI: the design's rectangle, scaled.
    virtual RECT PixelBounds() const noexcept;
    // The background behind the control's text: its colour, unless the control says otherwise.
    virtual COLORREF FaceColor() const noexcept { return ColorToRGB(Color()); }
    // Gives the window the font for the current DPI (its own, or its parent's).
    void ReplaceOwnFont();

    // Every window of the layer is made here, and bound to this object while this thread is inside
    // CreateWindowEx: at the window's first message where its procedure is ours, or as soon as the
    // call returns for a class of the system's. Throws EOSError when the system makes no window.
    HWND CreateBoundWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect,
                           HWND parent, HMENU menu);
    // For a window procedure of ours: the object bound to wnd, binding it first where this is the
    // first message of the window this thread is creating; nullptr for any other window. Found in
    // this process's own table, never through anything another process can write.
    static TWinControl* BoundControl(HWND wnd) noexcept;
    // The window is gone (or was never ours to keep): the object lets go of it.
    virtual void ForgetWindow() noexcept;
    // WndProc, with whatever it throws reported the standard way instead of unwinding through the
    // system; the message then gets DefaultProc's answer.
    LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp) noexcept;

    std::wstring text_;

private:
    friend class TForm;  // lets go of its controls' windows, which go with its own
    static LRESULT CALLBACK SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) noexcept;
    void Bind(HWND wnd) noexcept;
    HWND handle_ = nullptr;
    bool subclassed_ = false;
    bool composing_ = false;   // an input method's composition is open in the window
    HFONT ownFont_ = nullptr;  // the form's
};

// The seam for a window that cannot be made (desktop heap or handle quota spent), which a test
// cannot bring about otherwise: every window of the layer is made through this function. nullptr
// restores CreateWindowExW.
using TCreateWindow = HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID);
void SetCreateWindowFunction(TCreateWindow create) noexcept;
HWND CreateWindowThroughSeam(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                             int width, int height, HWND parent, HMENU menu, void* param) noexcept;

}  // namespace vcl
