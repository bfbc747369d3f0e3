// The physical limit for start-up: one window, one painted line of text, nothing else.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also validates the window; without it, WM_PAINT would keep coming and the
        // program would never be idle.
        HDC dc = BeginPaint(wnd, &ps);
        static const wchar_t kLine[] = L"Reference window";
        // The array's 17 elements include the closing null, which is not drawn, so 16 are passed.
        TextOutW(dc, 24, 24, kLine, static_cast<int>(sizeof kLine / sizeof kLine[0] - 1));
        EndPaint(wnd, &ps);
        return 0;
    }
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
    wc.lpszClassName = L"Reference";
    RegisterClassExW(&wc);
    // The bench finds this window by its title, so the two must change together.
    HWND wnd = CreateWindowExW(0, L"Reference", L"Reference", WS_OVERLAPPEDWINDOW, 244, 137, 380, 386, nullptr, nullptr,
                               instance, nullptr);
    ShowWindow(wnd, SW_SHOWNORMAL);
    // Paints now, before the message loop starts.
    UpdateWindow(wnd);
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; either ends the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
