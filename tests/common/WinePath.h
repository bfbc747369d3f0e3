#pragma once
// Paths as the Linux side hands them over (environment, command line), as Wine's Windows paths.

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testing_support {

// A Unix path as Wine's Z: path; Windows paths pass unchanged.
inline std::wstring WindowsPath(const std::wstring& path) {
    if (path.empty() || path[0] != L'/') return path;
    std::wstring out = L"Z:" + path;  // Wine maps the Unix root to Z:
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

// The same for a narrow command-line argument, which is in the ANSI code page (936 here).
inline std::wstring WindowsPath(const char* path) {
    const int size = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return WindowsPath(wide);
}

// The program's arguments after its name, read wide: the narrow argv is in the ANSI code page, which
// loses any letter of a path outside it (Chinese under 1252, say).
inline std::vector<std::wstring> Arguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> words;
    for (int i = 1; arguments && i < count; ++i) words.emplace_back(arguments[i]);
    LocalFree(arguments);
    return words;
}

// A path from the environment, read wide so that no character is lost; empty if it is not set.
inline std::wstring PathFromEnvironment(const wchar_t* name) {
    const wchar_t* path = _wgetenv(name);
    return path ? WindowsPath(std::wstring(path)) : std::wstring();
}

}  // namespace testing_support
