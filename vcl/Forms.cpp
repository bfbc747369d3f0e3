#include "vcl/Forms.h"

#include <algorithm>
#include <vector>

namespace vcl {
namespace {

constexpr wchar_t kFormClass[] = L"TForm";
constexpr wchar_t kApplicationClass[] = L"TApplication";
constexpr int kFirstControlId = 100;  // clear of IDOK/IDCANCEL, which the dialog manager sends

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

// The window gets the new icons before the old ones are destroyed.
void SetIcons(HWND wnd, const wchar_t* name, TIconHandle& big, TIconHandle& small, int dpi) noexcept {
    if (!name) return;
    TIconHandle newBig = LoadIconSized(name, SM_CXICON, SM_CYICON, dpi);
    TIconHandle newSmall = LoadIconSized(name, SM_CXSMICON, SM_CYSMICON, dpi);
    SendMessageW(wnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(newBig.get()));
    SendMessageW(wnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(newSmall.get()));
    big = std::move(newBig);
    small = std::move(newSmall);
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

void InvokeEvent(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        if (Application) Application->ShowException(&error);
    } catch (...) {
        if (Application) Application->ShowException(nullptr);
    }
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
    // The designed place is in screen pixels; the size follows the DPI.
    CreateWindowExW(params.ExStyle, params.ClassName, text_.c_str(), params.Style, design_.Left, design_.Top,
                    Scale(design_.Width), Scale(design_.Height), owner, nullptr, instance, this);
    if (!Handle()) return;
    // A per-monitor-aware window may sit on a monitor whose DPI is not the system's. The fonts
    // wait for Loaded, when the texts they must show are known.
    if (const int actual = WindowDpi(Handle(), dpi_); actual != dpi_) {
        dpi_ = actual;
        SetWindowPos(Handle(), nullptr, 0, 0, Scale(design_.Width), Scale(design_.Height),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetIcons(Handle(), design_.Icon, bigIcon_, smallIcon_, dpi_);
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
    dpi_ = dpi;
    SetIcons(Handle(), design_.Icon, bigIcon_, smallIcon_, dpi_);
    // New fonts (a face that has the glyphs at one size may not at another) before the old go.
    const std::vector<TFontHandle> previous = fonts_.Release();
    ReplaceOwnFont();
    for (TWinControl* control : Controls()) control->ApplyDpi();
    if (suggested) {
        SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(Handle(), nullptr, 0, 0, Scale(design_.Width), Scale(design_.Height),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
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
        for (TWinControl* control : Controls()) SendMessageW(control->Handle(), msg, wp, lp);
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
        auto* control = dynamic_cast<TWinControl*>(&Component(i));
        if (control && control->Parent() == this) controls.push_back(control);
    }
    return controls;
}

// The form knows its few controls: a walk over them beats any per-window lookup state.
TWinControl* TForm::ChildControl(HWND wnd) const noexcept {
    if (!wnd) return nullptr;
    for (std::size_t i = 0; i < ComponentCount(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(&Component(i));
        if (control && control->Handle() == wnd) return control;
    }
    return nullptr;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    switch (msg) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wp);
        RECT client;
        GetClientRect(Handle(), &client);
        SetDCBrushColor(dc, ThemeColor(ColorToRGB(Color()), COLOR_WINDOW));
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        if (TWinControl* control = ChildControl(reinterpret_cast<HWND>(lp)))
            return reinterpret_cast<LRESULT>(control->CtlColor(reinterpret_cast<HDC>(wp)));
        break;
    case WM_COMMAND:
        if (TWinControl* control = ChildControl(reinterpret_cast<HWND>(lp))) control->Command(HIWORD(wp));
        return 0;  // IDCANCEL from the dialog manager (Esc) and menu ids mean nothing here
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (TWinControl* control = ChildControl(item.hwndItem)) return control->DrawItem(item);
        break;
    }
    case WM_SETTINGCHANGE:   // high contrast switched on or off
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
    case WM_DPICHANGED:
        InvokeEvent([&] { ChangeDpi(HIWORD(wp), reinterpret_cast<const RECT*>(lp)); });
        return 0;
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

LRESULT CALLBACK TForm::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == WM_NCCREATE) {
        auto* created = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        created->SetHandle(wnd);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!form) return DefWindowProcW(wnd, msg, wp, lp);
    const LRESULT result = form->WndProc(msg, wp, lp);
    if (msg == WM_NCDESTROY) {  // the object outlives its window, and its children's are gone too
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        form->SetHandle(nullptr);
        for (TWinControl* control : form->Controls()) control->HandleDestroyed();
    }
    return result;
}

// ---- TApplication ----

TApplication::~TApplication() {
    DestroyComponents();
    if (handle_) DestroyWindow(handle_);
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    if (Application == this) return;
    Application = this;
    title_ = ExeTitle();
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
    CreateWindowExW(
        0, kApplicationClass, title_.c_str(), WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, instance, this);
    return handle_;
}

void TApplication::Run() {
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

void TApplication::ShowException(const std::exception* error) noexcept {
    std::wstring message = L"\u672A\u77E5\u9519\u8BEF";  // "unknown error"
    if (error) {
        const char* what = error->what();
        const int length = MultiByteToWideChar(CP_UTF8, 0, what, -1, nullptr, 0);
        if (length > 1) {
            message.assign(static_cast<std::size_t>(length), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, what, -1, message.data(), length);
            message.resize(static_cast<std::size_t>(length - 1));
        }
    }
    HWND owner = mainForm_ ? mainForm_->Handle() : handle_;
    MessageBoxW(owner, message.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
}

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
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{0, 0};
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, msg, wp, lp);
}

LRESULT CALLBACK TApplication::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == WM_NCCREATE) {
        auto* created = static_cast<TApplication*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        created->handle_ = wnd;
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* application = reinterpret_cast<TApplication*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!application) return DefWindowProcW(wnd, msg, wp, lp);
    const LRESULT result = application->WndProc(msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        application->handle_ = nullptr;
    }
    return result;
}

}  // namespace vcl
