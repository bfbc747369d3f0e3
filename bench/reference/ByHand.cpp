// The same window as Velmora's, written plainly in Win32 without the layer: the ten controls with
// the same classes, styles, fonts, colours, icon and manifest, the flat frames, the owner-drawn
// button that never takes the focus, focus on the first field (and back on a field whenever the
// form itself gets it) and Tab between the two fields, and, as its per-monitor manifest promises,
// every rectangle and font made again for a new dpi.
// It is what the layer's cost is measured against.
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>

namespace {

enum : int { kLabel1 = 100, kLabel2, kLabel3, kLabel4, kLabel5, kLabel6, kEdit1, kEdit2, kButton, kList };

struct Control {
    int id;
    const wchar_t* className;
    DWORD style;
    int left, top, width, height;
    const wchar_t* text;
    bool bold, autoSize;
};

// In Z order: each field right after its caption.
const Control kControls[] = {
    {kLabel1, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 24, 24, 98, 13, L"输入您的姓名：", false, true},
    {kEdit1, L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, 128, 24, 121, 19, L"", false, false},
    {kLabel2, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 24, 72, 98, 13, L"您爱人的姓名：", false, true},
    {kEdit2, L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, 128, 72, 121, 19, L"", false, false},
    {kButton, L"BUTTON", BS_OWNERDRAW, 128, 120, 113, 25, L"开始测试", false, false},
    {kLabel3, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 24, 184, 66, 13, L"双方姓名：", true, true},
    {kLabel4, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 24, 232, 66, 13, L"关系揭秘：", true, true},
    {kLabel5, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 112, 184, 177, 13, L"", true, false},
    {kLabel6, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 112, 232, 177, 13, L"", true, false},
    {kList, L"LISTBOX", WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 24, 280, 305, 61, L"", false, false},
};

const wchar_t* const kDisclaimer[] = {
    L"声明：本软件纯属娱乐，一切后果由使用者自己",
    L"承担，与软件设计者无关。但因本软件成就良缘",
    L"者请速将喜糖寄出。",
};

const wchar_t* const kVerdicts[] = {L"两人有默契", L"他非常关心你", L"你和他只能做朋友", L"兴趣不合"};

HFONT normalFont, boldFont;
HWND focusBeforeDeactivation;
int dpi = 96;

int Scale(int design) { return MulDiv(design, dpi, 96); }

HFONT MakeFont(int weight) {
    return CreateFontW(-Scale(11), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}

void Frame(HWND wnd, COLORREF color) {
    HDC dc = GetWindowDC(wnd);
    RECT rect;
    GetWindowRect(wnd, &rect);
    OffsetRect(&rect, -rect.left, -rect.top);
    SetDCBrushColor(dc, color);
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    ReleaseDC(wnd, dc);
}

void Press(HWND form) {
    HWND edit1 = GetDlgItem(form, kEdit1), edit2 = GetDlgItem(form, kEdit2);
    const int length1 = GetWindowTextLengthW(edit1), length2 = GetWindowTextLengthW(edit2);
    auto* pair = static_cast<wchar_t*>(
        HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(length1 + length2 + 3) * sizeof(wchar_t)));
    if (!pair) return;
    const int got1 = GetWindowTextW(edit1, pair, length1 + 1);
    pair[got1] = pair[got1 + 1] = L'-';
    GetWindowTextW(edit2, pair + got1 + 2, length2 + 1);
    SetWindowTextW(GetDlgItem(form, kLabel5), pair);
    HeapFree(GetProcessHeap(), 0, pair);
    SetWindowTextW(GetDlgItem(form, kLabel6), kVerdicts[std::rand() % 4]);
}

LRESULT CALLBACK FieldProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    switch (msg) {
    case WM_NCCALCSIZE: {
        const LRESULT result = DefSubclassProc(wnd, msg, wp, lp);
        InflateRect(reinterpret_cast<RECT*>(lp), -1, -1);
        return result;
    }
    case WM_NCPAINT: {
        const LRESULT result = DefSubclassProc(wnd, msg, wp, lp);
        Frame(wnd, GetFocus() == wnd ? RGB(0x1E, 0x6F, 0xD9) : RGB(0xA0, 0xA0, 0xA0));
        return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT result = DefSubclassProc(wnd, msg, wp, lp);
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return result;
    }
    default:
        return DefSubclassProc(wnd, msg, wp, lp);
    }
}

LRESULT CALLBACK ListProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    const LRESULT result = DefSubclassProc(wnd, msg, wp, lp);
    if (msg == WM_NCPAINT) Frame(wnd, RGB(0xA0, 0xA0, 0xA0));
    return result;
}

// The mouse is ours, so a click never moves the focus to the button.
LRESULT CALLBACK ButtonProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetCapture(wnd);
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != wnd) return 0;
        ReleaseCapture();
        RECT client;
        GetClientRect(wnd, &client);
        const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (PtInRect(&client, at)) Press(GetParent(wnd));
        return 0;
    }
    case BM_CLICK:
        Press(GetParent(wnd));
        return 0;
    case WM_GETDLGCODE:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    default:
        return DefSubclassProc(wnd, msg, wp, lp);
    }
}

void DrawButton(const DRAWITEMSTRUCT& item) {
    RECT rect = item.rcItem;
    SetDCBrushColor(item.hDC, RGB(0xEE, 0xEE, 0xEE));
    FillRect(item.hDC, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(item.hDC, RGB(0xA0, 0xA0, 0xA0));
    FrameRect(item.hDC, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    HGDIOBJ previous = SelectObject(item.hDC, normalFont);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, RGB(0, 0, 0));
    DrawTextW(item.hDC, L"开始测试", -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, previous);
}

// Every control at the window's dpi: its rectangle, its font, and an auto-sized label's extent.
void Layout(HWND form) {
    HDC dc = GetDC(form);
    for (const Control& c : kControls) {
        HWND wnd = GetDlgItem(form, c.id);
        HFONT font = c.bold ? boldFont : normalFont;
        SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SIZE size{Scale(c.width), Scale(c.height)};
        if (c.autoSize) {
            HGDIOBJ previous = SelectObject(dc, font);
            GetTextExtentPoint32W(dc, c.text, lstrlenW(c.text), &size);
            SelectObject(dc, previous);
        }
        SetWindowPos(wnd, nullptr, Scale(c.left), Scale(c.top), size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    ReleaseDC(form, dc);
}

void CreateControls(HWND form) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const Control& c : kControls) {
        HWND wnd = CreateWindowExW(0, c.className, c.text, WS_CHILD | WS_VISIBLE | c.style, 0, 0, 0, 0, form,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        if (c.id == kEdit1 || c.id == kEdit2) {
            SendMessageW(wnd, EM_SETLIMITTEXT, 0, 0);
            SetWindowSubclass(wnd, FieldProc, 1, 0);
        } else if (c.id == kList) {
            for (const wchar_t* row : kDisclaimer) SendMessageW(wnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
            SetWindowSubclass(wnd, ListProc, 1, 0);
        } else if (c.id == kButton) {
            SetWindowSubclass(wnd, ButtonProc, 1, 0);
        }
    }
    Layout(form);
}

// A new dpi, as the program takes it: one Windows can set, the window's own rectangle scaled, the
// system's suggested one only when it comes from this thread (another program's is an address there).
void ChangeDpi(HWND form, WPARAM wp, LPARAM lp) {
    const int now = LOWORD(wp);
    if (wp != MAKEWPARAM(now, now) || now < 48 || now > 960) return;
    dpi = now;
    HFONT oldNormal = normalFont, oldBold = boldFont;
    normalFont = MakeFont(FW_NORMAL);
    boldFont = MakeFont(FW_BOLD);
    Layout(form);
    DeleteObject(oldNormal);
    DeleteObject(oldBold);
    RECT rect;
    GetWindowRect(form, &rect);
    if (lp && !InSendMessage()) rect = *reinterpret_cast<const RECT*>(lp);
    SetWindowPos(form, nullptr, rect.left, rect.top, Scale(380), Scale(386), SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(form, nullptr, TRUE);
}

// Back to the field that had the focus, or the first one.
void FocusAField(HWND form) {
    HWND focus = GetDlgItem(form, kEdit1);
    // IsChild(parent, window): the form is the parent, whatever the names suggest.
    // NOLINTNEXTLINE(readability-suspicious-call-argument)
    if (focusBeforeDeactivation && IsChild(form, focusBeforeDeactivation)) focus = focusBeforeDeactivation;
    SetFocus(focus);
}

LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wp);
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
        const bool focused = GetFocus() == reinterpret_cast<HWND>(lp);
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        if (id == kLabel3 || id == kLabel4) text = RGB(0, 0, 0);
        if (id == kLabel5 || id == kLabel6) text = RGB(255, 0, 0);
        const COLORREF face = focused && msg == WM_CTLCOLOREDIT ? RGB(0xF2, 0xF7, 0xFF) : RGB(255, 255, 255);
        SetTextColor(dc, text);
        SetBkColor(dc, face);
        SetDCBrushColor(dc, face);
        return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
    }
    case WM_DRAWITEM:
        DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    case WM_ACTIVATE:
        // Minimised, as the form of Velmora leaves it: the system's (which, for a window that is not
        // minimised whatever the message says, puts the focus on the form and so back on a field).
        if (HIWORD(wp)) return DefWindowProcW(wnd, msg, wp, lp);
        if (LOWORD(wp) == WA_INACTIVE)
            focusBeforeDeactivation = GetFocus();
        else
            FocusAField(wnd);
        return 0;
    case WM_SETFOCUS:  // the form itself has nothing to type into
        FocusAField(wnd);
        return 0;
    case WM_SIZE:
        // Minimised, no field keeps the focus (keys typed then would go to a field not seen); back,
        // and still active, it returns to the field: the focus moves as the form of Velmora moves it.
        if (wp == SIZE_MINIMIZED) {
            HWND focus = GetFocus();
            // NOLINTNEXTLINE(readability-suspicious-call-argument)
            if (focus && IsChild(wnd, focus)) {
                focusBeforeDeactivation = focus;
                SetFocus(nullptr);
            }
        } else if (GetActiveWindow() == wnd && !GetFocus()) {
            FocusAField(wnd);
        }
        return DefWindowProcW(wnd, msg, wp, lp);
    case 0x02E0:  // WM_DPICHANGED
        ChangeDpi(wnd, wp, lp);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(wnd, msg, wp, lp);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"ByHand";
    RegisterClassExW(&wc);
    HDC screen = GetDC(nullptr);
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    normalFont = MakeFont(FW_NORMAL);
    boldFont = MakeFont(FW_BOLD);
    HWND form = CreateWindowExW(0, L"ByHand", L"Velmora", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 244, 137, Scale(380),
                                Scale(386), nullptr, nullptr, instance, nullptr);
    const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    SendMessageW(form, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, big, big, 0)));
    SendMessageW(form, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, small, small, 0)));
    CreateControls(form);
    ShowWindow(form, SW_SHOWNORMAL);
    UpdateWindow(form);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Enter in a name field presses, once a press; never translated, so it does not beep.
        const HWND edit1 = GetDlgItem(form, kEdit1), edit2 = GetDlgItem(form, kEdit2);
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && (msg.hwnd == edit1 || msg.hwnd == edit2)) {
            if (!(HIWORD(msg.lParam) & KF_REPEAT)) Press(form);
            continue;
        }
        if (IsDialogMessageW(form, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(normalFont);
    DeleteObject(boldFont);
    return 0;
}
