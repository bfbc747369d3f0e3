#include "vcl/Screen.h"

namespace vcl {
namespace {

template <class Function>
Function UserProc(const char* name) noexcept {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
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

}  // namespace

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
    const auto getDpiForWindow = UserProc<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(wnd)) return static_cast<int>(dpi);
    }
    return fallback;
}

RECT OnWorkArea(POINT place, SIZE size, POINT anchor) noexcept {
    const POINT at = PlaceOnWorkArea(place, size, WorkArea(MonitorFromPoint(anchor, MONITOR_DEFAULTTONEAREST)));
    return {at.x, at.y, at.x + size.cx, at.y + size.cy};
}

int MetricForDpi(int index, int dpi) noexcept {
    const auto forDpi = UserProc<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

}  // namespace vcl
