#pragma once
// The shell: handing an address to the user's default program for it. shell32 and ole32 are loaded
// only when the window closes (vcl/SystemLibrary.h).

#include <windows.h>

namespace vcl {

// ShellExecuteExW with COM initialised as it expects (STA, no OLE1 DDE). It waits for the hand-over
// to finish (SEE_MASK_NOASYNC), as a program that ends straight after must, or a hand-over that the
// shell completes on a thread of its own (DDE, a delegate-execute handler) is lost with the
// process; and it never shows an error box of the shell's (SEE_MASK_FLAG_NO_UI), where no program
// is registered for the address, say. True if the shell reports success.
bool ExecuteWithShell(HWND owner, const wchar_t* operation, const wchar_t* file, const wchar_t* parameters,
                      const wchar_t* directory, int show) noexcept;

}  // namespace vcl
