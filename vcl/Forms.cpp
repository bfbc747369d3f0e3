#include "vcl/Forms.h"

#include <windowsx.h>

#include <algorithm>
#include <new>
#include <vector>

#include "vcl/Screen.h"

namespace vcl {
namespace {

constexpr wchar_t kFormClass[] = L"TForm";
constexpr int kFirstControlId = 100;  // clear of IDOK/IDCANCEL, which the dialog manager sends

ATOM formAtom = 0;

TIconHandle LoadIconSized(const wchar_t* name, int metricX, int metricY, int dpi) noexcept {
    return TIconHandle(
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_ICON, MetricForDpi(metricX, dpi),
                                      MetricForDpi(metricY, dpi), LR_DEFAULTCOLOR)));
}

struct TIcons {
    TIconHandle big, small;
};

// The window's icons at a DPI, or EOSError: the caller changes nothing until both exist.
TIcons LoadIcons(const wchar_t* name, int dpi) {
    TIcons icons{LoadIconSized(name, SM_CXICON, SM_CYICON, dpi), LoadIconSized(name, SM_CXSMICON, SM_CYSMICON, dpi)};
    if (!icons.big || !icons.small)
        throw EOSError("\u65E0\u6CD5\u8F7D\u5165\u56FE\u6807\u3002", GetLastError());  // "the icon cannot be loaded."
    return icons;
}

// The window gets the new icons before the old ones are destroyed.
void SetIcons(HWND wnd, TIcons& icons, TIconHandle& big, TIconHandle& small) noexcept {
    SendMessageW(wnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big.get()));
    SendMessageW(wnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small.get()));
    big = std::move(icons.big);
    small = std::move(icons.small);
}

}  // namespace

bool IsFormWindow(HWND wnd) noexcept { return formAtom && GetClassLongPtrW(wnd, GCW_ATOM) == formAtom; }

TForm::TForm(TComponent* owner, const TFormDesign& design) : TWinControl(owner), design_(design), dpi_(SystemDpi()) {
    font_ = design.Font;
    parentFont_ = false;
    color_ = design.Color;
    parentColor_ = false;
    text_ = design.Caption;
    RefreshHighContrast();
    CreateFormHandle();
}

TForm::~TForm() { DestroyHandle(); }  // while the form's own WndProc can still answer

TWinControl::TCreateParams TForm::CreateParams() const {
    return {kFormClass, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0};
}

HFONT TForm::RealiseFont(const TFont& font) {
    if (HFONT realised = fonts_.Font(font, dpi_)) return realised;
    throw EOSError("\u65E0\u6CD5\u521B\u5EFA\u5B57\u4F53\u3002", GetLastError());  // "the font cannot be created."
}

void TForm::CreateFormHandle() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!formAtom) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TForm::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kFormClass;
        formAtom = RegisterClassExW(&wc);
    }
    const TCreateParams params = CreateParams();
    HWND owner = Application ? Application->OwnerFor(text_) : nullptr;
    // The designed place is in screen pixels, the size follows the DPI; the whole window lies on the
    // work area of the monitor that holds that place.
    const POINT designed{design_.Left, design_.Top};
    const RECT rect = OnWorkArea(designed, {Scale(design_.Width), Scale(design_.Height)}, designed);
    CreateBoundWindow(params.ExStyle, params.ClassName, text_.c_str(), params.Style, rect, owner, nullptr);
    // A per-monitor-aware window may sit on a monitor whose DPI is not the system's. The fonts
    // wait for Loaded, when the texts they must show are known.
    if (const int actual = WindowDpi(Handle(), dpi_); actual != dpi_) {
        dpi_ = actual;
        const RECT fitted = OnWorkArea(designed, {Scale(design_.Width), Scale(design_.Height)}, designed);
        SetWindowPos(Handle(), nullptr, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (design_.Icon) {
        TIcons icons = LoadIcons(design_.Icon, dpi_);
        SetIcons(Handle(), icons, bigIcon_, smallIcon_);
    }
}

void TForm::Loaded() {
    std::wstring shown;
    for (std::wstring_view text : design_.ShownTexts) shown += text;
    for (const TWinControl* control : Controls()) control->AppendShownText(shown);
    fonts_.SetGlyphs(shown);
    ReplaceOwnFont();
    // The windows are made in the Z order that the dialog manager tabs in and that screen readers
    // name a field by: the controls with a TabOrder first, in that order, each right after the
    // label captioning it; then the rest in creation order. A new child goes to the bottom.
    const std::vector<TWinControl*> controls = Controls();
    std::vector<TWinControl*> tabbed;
    for (TWinControl* control : controls)
        if (control->TabOrder() >= 0) tabbed.push_back(control);
    std::stable_sort(tabbed.begin(), tabbed.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    std::vector<TWinControl*> order;
    for (TWinControl* control : tabbed) {
        for (TWinControl* label : controls)
            if (label->FocusControl() == control) order.push_back(label);
        order.push_back(control);
    }
    for (TWinControl* control : controls)
        if (std::find(order.begin(), order.end(), control) == order.end()) order.push_back(control);
    for (TWinControl* control : order) {
        const auto index = std::find(controls.begin(), controls.end(), control) - controls.begin();
        control->CreateHandle(kFirstControlId + static_cast<int>(index));  // ids in creation order
    }
}

void TForm::Show() noexcept {
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
}

void TForm::Hide() noexcept { ShowWindow(Handle(), SW_HIDE); }

void TForm::Close() {
    if (closing_ || (Application && Application->Terminated())) return;  // one close, one OnClose
    closing_ = true;
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) InvokeEvent([&] { OnClose(*this, action); });
    closing_ = false;
    if (action == TCloseAction::caNone) return;
    if (Application && Application->MainForm() == this) {
        Hide();
        Application->Terminate();
    } else if (action == TCloseAction::caMinimize) {
        ShowWindow(Handle(), SW_MINIMIZE);
    } else {
        Hide();  // caFree as well: the owner destroys the form with itself
    }
}

void TForm::ChangeDpi(int dpi, const RECT* suggested) {
    if (dpi == dpi_ && !suggested) return;
    // Everything new first: a face that has the glyphs at one size may not at another.
    TFontMapper fonts;
    fonts.SetGlyphs(fonts_.Glyphs());
    const std::vector<TWinControl*> controls = Controls();
    auto make = [&](const TFont& font) {
        if (!fonts.Font(font, dpi)) throw EOSError("\u65E0\u6CD5\u521B\u5EFA\u5B57\u4F53\u3002", GetLastError());
    };
    make(font_);
    for (const TWinControl* control : controls)
        if (!control->ParentFont()) make(control->Font());
    TIcons icons;
    if (design_.Icon) icons = LoadIcons(design_.Icon, dpi);
    // Where the system suggests, else where the window is, at the new size; on the work area by the
    // rule it opened by.
    RECT now{};
    GetWindowRect(Handle(), &now);
    const SIZE size = suggested ? SIZE{suggested->right - suggested->left, suggested->bottom - suggested->top}
                                : SIZE{ScaleToDpi(design_.Width, dpi), ScaleToDpi(design_.Height, dpi)};
    const POINT place = suggested ? POINT{suggested->left, suggested->top} : POINT{now.left, now.top};
    const RECT rect = OnWorkArea(place, size, {place.x + size.cx / 2, place.y + size.cy / 2});

    // Nothing below can fail. The old fonts stay alive in `fonts` until every window holds a new one.
    dpi_ = dpi;
    std::swap(fonts_, fonts);
    ownFont_ = RealisedFont(font_);
    for (TWinControl* control : controls) control->ApplyDpi();
    SetWindowPos(Handle(), nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (design_.Icon) SetIcons(Handle(), icons, bigIcon_, smallIcon_);
    InvalidateRect(Handle(), nullptr, TRUE);
}

// When high contrast comes or goes, or the system's colours change, the whole window and its
// controls' frames are drawn again.
// Common controls learn of a colour change only from their parent.
void TForm::SystemColorsChanged(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    const bool before = HighContrast();
    RefreshHighContrast();
    if (msg == WM_SETTINGCHANGE && HighContrast() == before) return;  // some other setting
    if (msg == WM_SYSCOLORCHANGE) {
        for (std::size_t i = 0; i < ComponentCount(); ++i) {
            auto* control = Component(i).AsWinControl();
            if (control && control->Parent() == this && control->Handle()) SendMessageW(control->Handle(), msg, wp, lp);
        }
    }
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Back to the control that had the focus, or the first tab stop when none had it yet.
void TForm::RestoreFocus() noexcept {
    if (lastFocus_ && IsWindow(lastFocus_) && IsChild(Handle(), lastFocus_))
        SetFocus(lastFocus_);
    else if (HWND first = GetNextDlgTabItem(Handle(), nullptr, FALSE))
        SetFocus(first);
}

std::vector<TWinControl*> TForm::Controls() const {
    std::vector<TWinControl*> controls;
    for (std::size_t i = 0; i < ComponentCount(); ++i) {
        auto* control = Component(i).AsWinControl();
        if (control && control->Parent() == this) controls.push_back(control);
    }
    return controls;
}

// The form knows its few controls: a walk over them beats any per-window lookup state.
TWinControl* TForm::ChildControl(HWND wnd) const noexcept {
    if (!wnd) return nullptr;
    for (std::size_t i = 0; i < ComponentCount(); ++i) {
        auto* control = Component(i).AsWinControl();
        if (control && control->Handle() == wnd) return control;
    }
    return nullptr;
}

void TForm::ForgetWindow() noexcept {
    TWinControl::ForgetWindow();
    for (std::size_t i = 0; i < ComponentCount(); ++i) {
        auto* control = Component(i).AsWinControl();
        if (control && control->Parent() == this) control->ForgetWindow();
    }
}

// What each message may carry, and why it is safe: see the cases. A parameter is trusted only as
// far as the system vouches for it. Pointers are followed only where the system copies what they
// point at into this process (WM_DRAWITEM) or the message comes from this thread; handles and
// numbers are looked up or checked, never followed.
LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND: {  // wParam: a DC, or anything; GDI refuses a handle that is none
        HDC dc = reinterpret_cast<HDC>(wp);
        RECT client;
        GetClientRect(Handle(), &client);
        SetDCBrushColor(dc, ThemeColor(ColorToRGB(Color()), COLOR_WINDOW));
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        return 1;
    }
    case WM_CTLCOLOREDIT:  // lParam is looked up among our controls; wParam as above
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        if (TWinControl* control = ChildControl(reinterpret_cast<HWND>(lp)))
            return reinterpret_cast<LRESULT>(control->CtlColor(reinterpret_cast<HDC>(wp)));
        break;
    case WM_COMMAND:  // a press, from the button or whoever can press it (BM_CLICK, a screen reader)
        if (TWinControl* control = ChildControl(reinterpret_cast<HWND>(lp))) control->Command(HIWORD(wp));
        return 0;        // IDCANCEL from the dialog manager (Esc) and menu ids mean nothing here
    case WM_DRAWITEM: {  // the system copies the struct in from another process; its DC as above
        if (!lp) break;
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (TWinControl* control = ChildControl(item.hwndItem)) return control->DrawItem(item);
        break;
    }
    case WM_SETTINGCHANGE:   // high contrast switched on or off; nothing is read from lParam
    case WM_SYSCOLORCHANGE:  // or the colours of its scheme changed
        SystemColorsChanged(msg, wp, lp);
        break;
    case WM_CLOSE:
        InvokeEvent([this] { Close(); });
        return 0;
    case WM_ACTIVATE:
        if (HIWORD(wp)) break;  // minimised
        if (LOWORD(wp) == WA_INACTIVE) {
            // Remember the focused control, or Alt+Tab back would leave the focus on the form.
            HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
        } else {
            RestoreFocus();
        }
        return 0;
    case WM_SETFOCUS:
        RestoreFocus();
        return 0;
    case WM_SIZE:
        // Minimised, the window may stay active: keys typed then must reach no field that cannot be
        // seen. Restored while still active, it gets no WM_ACTIVATE: the focus comes back here.
        if (wp == SIZE_MINIMIZED) {
            HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus)) {
                lastFocus_ = focus;
                SetFocus(nullptr);
            }
        } else if (GetActiveWindow() == Handle() && !GetFocus()) {
            RestoreFocus();
        }
        break;
    case kDpiChangedMessage: {
        // Windows sends this on the window's own thread, from its move and size processing, with a
        // dpi it can set in both halves of wParam (the guard refused any other), and lParam
        // pointing at a rectangle it made on that thread. Sent from another thread, it may be
        // another program's, whose lParam is an address in that program: the rectangle is not
        // read, and the window stays where it is. Posted, it never gets here.
        const int dpi = LOWORD(wp);
        const RECT* suggested = lp && !SentFromOtherThread() ? reinterpret_cast<const RECT*>(lp) : nullptr;
        InvokeEvent([&] { ChangeDpi(dpi, suggested); });
        return 0;
    }
    case WM_SYSCOMMAND:  // the window menu's own commands, and those added to it (a value, looked up)
        if ((wp & 0xFFF0) == SC_MINIMIZE && Application && Application->MainForm() == this && Application->Handle()) {
            Application->Minimize();  // the taskbar button is the application window's
            return 0;
        }
        if (RunCommand(static_cast<UINT>(wp & 0xFFF0))) return 0;
        break;
    case WM_INITMENUPOPUP:  // a menu about to open: wParam is compared with the window menu, never followed
        // (the window menu opened from the title bar comes as a plain popup: HIWORD(lParam) says nothing)
        if (reinterpret_cast<HMENU>(wp) == GetSystemMenu(Handle(), FALSE))
            PrepareWindowMenu(reinterpret_cast<HMENU>(wp), *this, MenuCommands);
        break;
    case WM_CONTEXTMENU:  // lParam: a point on the screen, or -1 from the keyboard; the name fields keep their own
        if (ShowContextMenu(lp)) return 0;
        break;
    default:
        break;
    }
    return DefaultProc(msg, wp, lp);
}

bool TForm::RunCommand(UINT id) noexcept {
    const TMenuCommand* command = EnabledCommand(*this, MenuCommands, id);
    if (!command) return false;
    if (command->OnClick) InvokeEvent([&] { command->OnClick(*this); });
    return true;
}

bool TForm::ShowContextMenu(LPARAM at) noexcept {
    if (MenuCommands.empty()) return false;
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (at == -1) {  // the context key or Shift+F10: under the control with the focus
        RECT place;
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) {
            GetWindowRect(focus, &place);
        } else {
            GetClientRect(Handle(), &place);
            MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&place), 2);
        }
        point = {place.left, place.bottom};
    } else if (DefWindowProcW(Handle(), WM_NCHITTEST, 0, at) != HTCLIENT) {
        return false;  // the title bar's and the frame's are the window menu, which the system opens
    }
    if (const auto chosen = ChooseFromContextMenu(Handle(), point, *this, MenuCommands)) RunCommand(*chosen);
    return true;
}

LRESULT TForm::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) noexcept { return DefWindowProcW(Handle(), msg, wp, lp); }

// The object is this process's own binding, made while this thread created the window; the guard's
// refusals come first.
LRESULT CALLBACK TForm::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    // Only a TForm makes windows of this class, so the object bound to one is a TForm.
    auto* form = static_cast<TForm*>(BoundControl(wnd));  // NOLINT(cppcoreguidelines-pro-type-static-cast-downcast)
    if (!form) return DefWindowProcW(wnd, msg, wp, lp);
    if (const auto refused = Refusal(msg, wp, IsCreating(wnd), TWindowKind::TopLevel)) return *refused;
    if (msg == WM_NCDESTROY) {
        const LRESULT result = form->Dispatch(msg, wp, lp);
        form->ForgetWindow();  // the object outlives its window, and its children's are gone too
        return result;
    }
    return form->Dispatch(msg, wp, lp);
}

}  // namespace vcl
