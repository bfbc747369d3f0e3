#include "vcl/Shell.h"

#include <objbase.h>

namespace vcl {
namespace {

template <class Function>
Function SystemProc(const wchar_t* dll, const char* name) noexcept {
    HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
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
