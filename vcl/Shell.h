#pragma once
// The shell, loaded when first asked for. shell32 and ole32 are needed only when the window
// closes; loading them at start-up would cost every start its time and working set.

#include <windows.h>

namespace vcl {

// ShellExecuteW with COM initialised as it expects (STA, no OLE1 DDE); the result as ShellExecuteW's.
HINSTANCE ShellExecute(HWND owner, const wchar_t* operation, const wchar_t* file, const wchar_t* parameters,
                       const wchar_t* directory, int show) noexcept;

}  // namespace vcl
