#include "flat/FlatButton.h"

#include <commctrl.h>
#include <ole2.h>
#include <oleacc.h>

#include "flat/FlatUtils.h"

namespace flat {
namespace {

constexpr wchar_t kClassName[] = L"TFlatButton";
// {618736E0-3C3D-11CF-810C-00AA00389B71}
constexpr IID kIIDAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

void RegisterButtonClass() noexcept {
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;  // the behaviour lives in the subclass procedure
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc);
    }();
    (void)atom;
}

// The system's accessible proxy for a push button, loaded only when a client asks.
LRESULT ButtonAccessible(HWND wnd, WPARAM wp) noexcept {
    using CreateProxy = HRESULT(WINAPI*)(HWND, LPCWSTR, LONG, REFIID, void**);
    using FromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    static HMODULE oleacc = LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!oleacc) return 0;
    auto createProxy =
        reinterpret_cast<CreateProxy>(reinterpret_cast<void*>(GetProcAddress(oleacc, "CreateStdAccessibleProxyW")));
    auto fromObject = reinterpret_cast<FromObject>(reinterpret_cast<void*>(GetProcAddress(oleacc, "LresultFromObject")));
    if (!createProxy || !fromObject) return 0;
    void* proxy = nullptr;
    if (FAILED(createProxy(wnd, L"Button", OBJID_CLIENT, kIIDAccessible, &proxy)) || !proxy) return 0;
    auto* unknown = static_cast<IUnknown*>(proxy);
    const LRESULT result = fromObject(kIIDAccessible, wp, unknown);
    unknown->Release();
    return result;
}

}  // namespace

vcl::TWinControl::TCreateParams TFlatButton::CreateParams() const {
    RegisterButtonClass();
    return {kClassName, BS_PUSHBUTTON, 0};
}

void TFlatButton::SetCaption(std::wstring_view caption) {
    SetText(caption);
    if (Handle()) Redraw();
}

void TFlatButton::Click() {
    if (OnClick) vcl::InvokeEvent([this] { OnClick(*this); });
}

bool TFlatButton::PointerInside(LPARAM lp) const noexcept {
    RECT client;
    GetClientRect(Handle(), &client);
    const POINT point{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    return PtInRect(&client, point) != FALSE;
}

void TFlatButton::Paint() noexcept {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    if (!dc) return;
    RECT client;
    GetClientRect(Handle(), &client);
    const COLORREF face = pressed_ ? kButtonPressedFaceColor : (hovering_ ? kButtonHoverFaceColor : kButtonFaceColor);
    SetDCBrushColor(dc, face);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(dc, hovering_ || pressed_ ? kFocusBorderColor : kBorderColor);
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    HGDIOBJ previous = SelectObject(dc, FontHandle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kButtonTextColor);
    if (pressed_) OffsetRect(&client, 1, 1);
    DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    EndPaint(Handle(), &ps);
}

LRESULT TFlatButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    switch (msg) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT fills every pixel
    case WM_SETFONT:  // our class keeps no font of its own: the control's is the one painted
        if (LOWORD(lp)) Redraw();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(FontHandle());
    case WM_SETTEXT: {
        const LRESULT result = DefaultProc(msg, wp, lp);
        Redraw();
        return result;
    }
    case WM_LBUTTONDOWN:
        SetCapture(Handle());
        tracking_ = pressed_ = true;
        Redraw();
        return 0;
    case WM_MOUSEMOVE: {
        bool changed = BeginHover(Handle(), hovering_);
        if (tracking_ && pressed_ != PointerInside(lp)) {
            pressed_ = !pressed_;
            changed = true;
        }
        if (changed) Redraw();
        return 0;
    }
    case WM_LBUTTONUP: {
        const bool click = tracking_ && PointerInside(lp);
        tracking_ = false;
        if (GetCapture() == Handle()) ReleaseCapture();  // WM_CAPTURECHANGED resets the pressed look
        if (click) Click();
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Capture can go while the button is held (activation settling, a window popping up).
        // The press stays armed: a release over the button still clicks, one elsewhere does not.
        pressed_ = false;
        Redraw();
        return 0;
    case WM_MOUSELEAVE:
        hovering_ = false;
        if (GetCapture() != Handle()) tracking_ = false;  // left while not captured: abandoned
        Redraw();
        return 0;
    case BM_CLICK:
        Click();
        return 0;
    case BM_GETSTATE:
        return (pressed_ ? BST_PUSHED : 0) | (hovering_ ? BST_HOT : 0);
    case WM_GETDLGCODE:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case WM_GETOBJECT:
        if (static_cast<LONG>(lp) == OBJID_CLIENT) {
            if (const LRESULT result = ButtonAccessible(Handle(), wp)) return result;
        }
        break;
    default:
        break;
    }
    return DefaultProc(msg, wp, lp);
}

}  // namespace flat
