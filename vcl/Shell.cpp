#include "vcl/Shell.h"

#include <objbase.h>
#include <shellapi.h>

#include "vcl/SystemLibrary.h"

namespace vcl {

bool ExecuteWithShell(HWND owner, const wchar_t* operation, const wchar_t* file, const wchar_t* parameters,
                      const wchar_t* directory, int show) noexcept {
    using Execute = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    using Initialize = HRESULT(WINAPI*)(LPVOID, DWORD);
    using Uninitialize = void(WINAPI*)();
    const auto execute = SystemProc<Execute>(L"shell32.dll", "ShellExecuteExW");
    const auto initialize = SystemProc<Initialize>(L"ole32.dll", "CoInitializeEx");
    const auto uninitialize = SystemProc<Uninitialize>(L"ole32.dll", "CoUninitialize");
    if (!execute) return false;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = operation;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    const HRESULT com = initialize ? initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) : E_FAIL;
    const bool executed = execute(&info) != FALSE;
    if (SUCCEEDED(com) && uninitialize) uninitialize();
    return executed;
}

}  // namespace vcl
