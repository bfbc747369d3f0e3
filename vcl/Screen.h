#pragma once
// The screen: where a window goes on its monitor's work area, and the DPI functions of newer
// Windows, looked up at run time so that the program runs from Windows Vista on.

#include <windows.h>

namespace vcl {

// Windows sets 96 to 480 dpi today; a window asked for far outside that is asked by no system.
inline constexpr int kMinDpi = 48;
inline constexpr int kMaxDpi = 960;

// Where a window whose designed top-left is `place` goes on a work area. Where its whole outer
// rectangle fits it stays; otherwise it moves the least that makes it fit, and a window wider or
// taller than the work area goes to the area's left or top edge, where its title bar can be
// reached. It is never centred and never shrunk.
POINT PlaceOnWorkArea(POINT place, SIZE size, const RECT& work) noexcept;
// The window's outer rectangle at `place` (its top-left), moved by that rule onto the work area of
// the monitor that holds `anchor` (the nearest one, where none does).
RECT OnWorkArea(POINT place, SIZE size, POINT anchor) noexcept;
// The seam: the question a new window's placement asks of its monitor, replaceable where the work
// area cannot be set (Wine's virtual desktop has no taskbar); nullptr restores GetMonitorInfoW.
using TMonitorInfoQuery = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
void SetMonitorInfoQuery(TMonitorInfoQuery query) noexcept;

int SystemDpi() noexcept;
int WindowDpi(HWND wnd, int fallback) noexcept;
// A system metric at a DPI (GetSystemMetricsForDpi from Windows 10 on; the system's before).
int MetricForDpi(int index, int dpi) noexcept;

}  // namespace vcl
