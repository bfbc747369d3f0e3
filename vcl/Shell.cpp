#include "vcl/Shell.h"

#include <objbase.h>

#include <cwchar>

namespace vcl {
namespace {

// From the system folder by full path: LOAD_LIBRARY_SEARCH_SYSTEM32 fails on a Vista or 7 without
// the update that brought it, and a bare name would search elsewhere first.
HMODULE LoadSystemLibrary(const wchar_t* dll) noexcept {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + wcslen(dll) >= MAX_PATH) return nullptr;
    path[length] = L'\\';
    wcscpy(path + length + 1, dll);
    return LoadLibraryW(path);
}

template <class Function>
Function SystemProc(const wchar_t* dll, const char* name) noexcept {
    HMODULE module = LoadSystemLibrary(dll);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

HINSTANCE ShellExecute(HWND owner, const wchar_t* operation, const wchar_t* file, const wchar_t* parameters,
                       const wchar_t* directory, int show) noexcept {
    using Execute = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    using Initialize = HRESULT(WINAPI*)(LPVOID, DWORD);
    using Uninitialize = void(WINAPI*)();
    const auto execute = SystemProc<Execute>(L"shell32.dll", "ShellExecuteW");
    const auto initialize = SystemProc<Initialize>(L"ole32.dll", "CoInitializeEx");
    const auto uninitialize = SystemProc<Uninitialize>(L"ole32.dll", "CoUninitialize");
    if (!execute) return nullptr;
    const HRESULT com = initialize ? initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) : E_FAIL;
    HINSTANCE result = execute(owner, operation, file, parameters, directory, show);
    if (SUCCEEDED(com) && uninitialize) uninitialize();
    return result;
}

}  // namespace vcl
