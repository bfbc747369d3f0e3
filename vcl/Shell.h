#pragma once
// The shell and the accessibility services, loaded when first asked for. shell32, ole32 and oleacc
// are needed only when the window closes or first shows a result; loading them at start-up would
// cost every start its time and working set.

#include <windows.h>

struct IAccPropServices;

namespace vcl {

// ShellExecuteExW with COM initialised as it expects (STA, no OLE1 DDE). It waits for the hand-over
// to finish (SEE_MASK_NOASYNC), as a program that ends straight after must, or a hand-over that the
// shell completes on a thread of its own (DDE, a delegate-execute handler) is lost with the
// process; and it never shows an error box of the shell's (SEE_MASK_FLAG_NO_UI), where no program
// is registered for the address, say. True if the shell reports success.
bool ExecuteWithShell(HWND owner, const wchar_t* operation, const wchar_t* file, const wchar_t* parameters,
                      const wchar_t* directory, int show) noexcept;

// A window's UI Automation LiveSetting, polite, through oleacc's IAccPropServices: what makes a
// screen reader read a live region out when the window raises EVENT_OBJECT_LIVEREGIONCHANGED.
// COM and oleacc are loaded when it is first set; the property goes with the window (Clear).
class TLiveSetting {
public:
    TLiveSetting() = default;
    TLiveSetting(const TLiveSetting&) = delete;
    TLiveSetting& operator=(const TLiveSetting&) = delete;
    ~TLiveSetting() { Clear(); }
    // Sets it on the window, once; the result stays in `result` (S_FALSE until then). Where the
    // interface or the property is missing (before Windows 8, under Wine) nothing else happens.
    void Set(HWND wnd) noexcept;
    void Clear() noexcept;
    HRESULT result = S_FALSE;

private:
    HWND wnd_ = nullptr;
    IAccPropServices* services_ = nullptr;
    bool initializedCom_ = false;
};

}  // namespace vcl
