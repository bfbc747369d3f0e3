#pragma once
// Functions of system DLLs the program needs only now and then (the shell at the close, COM and
// oleacc at the first result), loaded when first asked for: loading them at start-up would cost
// every start its time and working set.

#include <windows.h>

#include <cwchar>

namespace vcl {

// From the system folder by full path: LOAD_LIBRARY_SEARCH_SYSTEM32 fails on a Vista or 7 without
// the update that brought it, and a bare name would search elsewhere first.
inline HMODULE LoadSystemLibrary(const wchar_t* dll) noexcept {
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

}  // namespace vcl
