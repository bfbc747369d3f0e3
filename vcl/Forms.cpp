#include "vcl/Forms.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vcl {
namespace {

constexpr wchar_t kFormClass[] = L"TForm";
constexpr wchar_t kApplicationClass[] = L"TApplication";
constexpr int kFirstControlId = 100;  // clear of IDOK/IDCANCEL, which the dialog manager sends
// Windows sets 96 to 480 dpi today; a window asked for far outside that is asked by no system.
constexpr int kMinDpi = 48;
constexpr int kMaxDpi = 960;

ATOM formAtom = 0;

template <class Function>
Function UserProc(const char* name) noexcept {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int MetricForDpi(int index, int dpi) noexcept {
    static const auto forDpi = UserProc<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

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

TMonitorInfoQuery monitorInfoQuery = &GetMonitorInfoW;

// The work area of a monitor (the nearest one, where none holds the place asked about).
RECT WorkArea(HMONITOR monitor) noexcept {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitorInfoQuery(monitor, &info)) return info.rcWork;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// The window's outer rectangle at `place` (its top-left), moved by the placement rule onto the
// work area of the monitor that holds `anchor`.
RECT OnWorkArea(POINT place, SIZE size, POINT anchor) noexcept {
    const POINT at = PlaceOnWorkArea(place, size, WorkArea(MonitorFromPoint(anchor, MONITOR_DEFAULTTONEAREST)));
    return {at.x, at.y, at.x + size.cx, at.y + size.cy};
}

// The exe's file name without folder and extension, as the taskbar shows an untitled application.
std::wstring ExeTitle() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

TApplication* Application = nullptr;

void SetMonitorInfoQuery(TMonitorInfoQuery query) noexcept { monitorInfoQuery = query ? query : &GetMonitorInfoW; }

POINT PlaceOnWorkArea(POINT place, SIZE size, const RECT& work) noexcept {
    // Over the far edge: back by the overlap. Before the near edge, or larger than the area: at the
    // near edge, where the title bar and the close box can be reached.
    auto axis = [](LONG at, LONG length, LONG low, LONG high) {
        if (at + length > high) at = high - length;
        return at < low ? low : at;
    };
    return {axis(place.x, size.cx, work.left, work.right), axis(place.y, size.cy, work.top, work.bottom)};
}

int SystemDpi() noexcept {
    if (auto getDpiForSystem = UserProc<UINT(WINAPI*)()>("GetDpiForSystem")) return static_cast<int>(getDpiForSystem());
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    return dpi;
}

int WindowDpi(HWND wnd, int fallback) noexcept {
    static const auto getDpiForWindow = UserProc<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(wnd)) return static_cast<int>(dpi);
    }
    return fallback;
}

namespace {

// The message box's text: what the exception being handled says, as the layer says it to a user.
// Written into a buffer of the caller's: memory may be what ran out. The kind is told apart by
// catching it again, not by run-time type information.
template <std::size_t N>
void ErrorMessage(wchar_t (&message)[N]) noexcept {
    lstrcpynW(message, L"\u672A\u77E5\u9519\u8BEF\u3002", N);  // "unknown error."
    DWORD code = 0;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        lstrcpynW(message, L"\u5185\u5B58\u4E0D\u8DB3\u3002", N);  // "out of memory."
        return;
    } catch (const EOSError& error) {
        if (MultiByteToWideChar(CP_UTF8, 0, error.what(), -1, message, N) == 0) message[N - 1] = L'\0';
        code = error.Code();
    } catch (const std::exception& error) {
        if (MultiByteToWideChar(CP_UTF8, 0, error.what(), -1, message, N) == 0) message[N - 1] = L'\0';
    } catch (...) {}
    if (!code) return;
    const auto used = static_cast<std::size_t>(lstrlenW(message));
    if (used + 3 >= N) return;
    lstrcpynW(message + used, L"\r\n", static_cast<int>(N - used));
    const DWORD written = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                         message + used + 2, static_cast<DWORD>(N - used - 2), nullptr);
    std::size_t end = used + 2 + written;
    while (end > used && (message[end - 1] == L'\n' || message[end - 1] == L'\r' || message[end - 1] == L' ')) --end;
    message[end] = L'\0';  // no line break after the system's sentence
}

}  // namespace

void ShowException() noexcept {
    // A box's own loop goes on dispatching, and a failure there gets a box of its own on top; but
    // one that fails every time (a paint behind the boxes, say) stops at a few.
    constexpr int kMostBoxes = 3;
    static int showing = 0;
    if (showing >= kMostBoxes) return;
    ++showing;
    wchar_t message[1024];
    ErrorMessage(message);
    HWND owner = nullptr;
    const wchar_t* title = nullptr;  // the system's "Error"
    if (Application) {
        owner = Application->MainForm() && Application->MainForm()->Handle() ? Application->MainForm()->Handle()
                                                                             : Application->Handle();
        // Without the exe's name (no memory for it at start), the system's "Error" still titles the box.
        if (!Application->Title().empty()) title = Application->Title().c_str();
    }
    MessageBoxW(owner, message, title, MB_OK | MB_ICONSTOP | (owner ? 0 : MB_TASKMODAL));
    --showing;
}

// ---- TForm ----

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
        // dpi it can set (96 to 480 today) in both halves of wParam, and lParam pointing at a
        // rectangle it made on that thread. Sent from another thread, it may be another program's,
        // whose lParam is an address in that program: the rectangle is not read, and the window
        // stays where it is. Posted, it never gets here.
        const int dpi = LOWORD(wp);
        if (wp != MAKEWPARAM(dpi, dpi) || dpi < kMinDpi || dpi > kMaxDpi) return 0;
        const RECT* suggested = lp && !SentFromOtherThread() ? reinterpret_cast<const RECT*>(lp) : nullptr;
        InvokeEvent([&] { ChangeDpi(dpi, suggested); });
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_MINIMIZE && Application && Application->MainForm() == this && Application->Handle()) {
            Application->Minimize();  // the taskbar button is the application window's
            return 0;
        }
        break;
    default:
        break;
    }
    return DefaultProc(msg, wp, lp);
}

LRESULT TForm::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) noexcept { return DefWindowProcW(Handle(), msg, wp, lp); }

// The object is this process's own binding, made while this thread created the window. A live
// window is not created again: another program's WM_NCCREATE or WM_CREATE, with whatever its copy
// of a CREATESTRUCT holds, changes nothing. The window is destroyed only on this thread: a
// WM_DESTROY or WM_NCDESTROY sent from another is another program's.
LRESULT CALLBACK TForm::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    // Only a TForm makes windows of this class, so the object bound to one is a TForm.
    auto* form = static_cast<TForm*>(BoundControl(wnd));  // NOLINT(cppcoreguidelines-pro-type-static-cast-downcast)
    if (!form) return DefWindowProcW(wnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
    case WM_CREATE:
        if (!Creating(wnd)) return msg == WM_NCCREATE ? TRUE : 0;
        break;
    case WM_DESTROY:
        if (SentFromOtherThread()) return 0;
        break;
    case WM_NCDESTROY: {
        if (SentFromOtherThread()) return 0;
        const LRESULT result = form->Dispatch(msg, wp, lp);
        form->ForgetWindow();  // the object outlives its window, and its children's are gone too
        return result;
    }
    default:
        break;
    }
    return form->Dispatch(msg, wp, lp);
}

// ---- TApplication ----

TApplication::~TApplication() {
    DestroyComponents();
    if (handle_) DestroyWindow(handle_);
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() noexcept {
    if (Application == this) return;
    Application = this;
    try {
        title_ = ExeTitle();
    } catch (...) {
        StartupFailed();
    }
}

void TApplication::StartupFailed() noexcept {
    ShowException();
    exitCode_ = 1;
    terminated_ = true;
}

// The taskbar button shows the exe's name. A main form captioned with that name carries the button
// itself, as any top-level window does; otherwise an empty application window carries it and owns
// the forms, which then get none. It is made only then: a second top-level window costs a window
// system about as much to make and show as all of the form's controls together.
HWND TApplication::OwnerFor(std::wstring_view caption) {
    if (handle_) return handle_;
    if (mainForm_) return mainForm_->Handle();  // a later form stays off the taskbar
    if (caption == title_) return nullptr;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TApplication::WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kApplicationClass;
    RegisterClassExW(&wc);
    // Visible but empty, once Run shows it.
    creating_ = true;
    CreateWindowThroughSeam(
        0, kApplicationClass, title_.c_str(), WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, nullptr);
    creating_ = false;
    if (!handle_) throw EOSError("\u65E0\u6CD5\u521B\u5EFA\u7A97\u53E3\u3002", GetLastError());
    return handle_;
}

void TApplication::Run() noexcept {
    if (mainForm_ && !terminated_) {
        // The form first: it is the window that must become active and take the focus.
        mainForm_->Show();
        if (handle_) ShowWindow(handle_, SW_SHOWNA);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {  // -1 is an error, not a message
            // Tab and Shift+Tab among a form's tab stops are the dialog manager's.
            HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
            if (root && GetClassLongPtrW(root, GCW_ATOM) == formAtom && IsDialogMessageW(root, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    DestroyComponents();
    mainForm_ = nullptr;
}

void TApplication::Terminate() noexcept {
    if (terminated_) return;
    terminated_ = true;
    PostQuitMessage(0);
}

// Without an application window the main form is the taskbar's, and minimises as any window does.
void TApplication::Minimize() noexcept {
    if (!handle_) {
        if (mainForm_) ShowWindow(mainForm_->Handle(), SW_MINIMIZE);
        return;
    }
    if (mainForm_) mainForm_->Hide();
    ShowWindow(handle_, SW_MINIMIZE);
}

void TApplication::Restore() noexcept {
    if (!handle_) {
        if (mainForm_ && !terminated_) ShowWindow(mainForm_->Handle(), SW_RESTORE);
        return;
    }
    ShowWindow(handle_, SW_RESTORE);
    if (mainForm_ && !terminated_) {
        mainForm_->Show();
        SetForegroundWindow(mainForm_->Handle());
    }
}

// Numbers only, but for WM_GETMINMAXINFO, whose struct the system copies in from another process.
LRESULT TApplication::WndProc(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize();
            return 0;
        case SC_RESTORE:
            Restore();
            return 0;
        default:
            break;
        }
        break;
    case WM_CLOSE:  // the taskbar's close: close the main form the usual way
        if (mainForm_) InvokeEvent([this] { mainForm_->Close(); });
        return 0;
    case WM_SETFOCUS:  // Alt+Tab and the taskbar activate this window: pass it on
        if (mainForm_ && IsWindowVisible(mainForm_->Handle())) SetFocus(mainForm_->Handle());
        return 0;
    case WM_GETICON:  // the taskbar's and Alt+Tab's icon is the main form's: no second set to load
        if (mainForm_ && mainForm_->Handle()) return SendMessageW(mainForm_->Handle(), msg, wp, lp);
        break;
    case WM_GETMINMAXINFO:
        if (!lp) break;
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{0, 0};
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, msg, wp, lp);
}

// The application object is this process's `Application`, and its window the one made while it
// was inside OwnerFor's CreateWindowEx; nothing in a message leads to it. Creation and destruction
// messages from anyone but this thread's system change nothing, as for a form.
LRESULT CALLBACK TApplication::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    TApplication* application = Application;
    if (application && application->creating_ && !application->handle_ && !SentFromOtherThread())
        application->handle_ = wnd;
    if (!application || !wnd || application->handle_ != wnd) return DefWindowProcW(wnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
    case WM_CREATE:
        if (!application->creating_) return msg == WM_NCCREATE ? TRUE : 0;
        break;
    case WM_DESTROY:
        if (SentFromOtherThread()) return 0;
        break;
    case WM_NCDESTROY:
        if (SentFromOtherThread()) return 0;
        application->handle_ = nullptr;
        return DefWindowProcW(wnd, msg, wp, lp);
    default:
        break;
    }
    return application->WndProc(msg, wp, lp);
}

}  // namespace vcl
