#pragma once
// Whether this process asks for the DPI awareness the program asks for: its manifest names
// per-monitor v2 first, with per-monitor as the fallback (tests/common/TestProgram.rc). Read back
// as the activation context holds it, which does not depend on how a Wine version applies it.

#include <windows.h>

namespace testing_support {

inline bool AsDpiAwareAsTheProgram() {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    return QueryActCtxSettingsW(0, nullptr, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
                                value, 64, &written) &&
           lstrcmpW(value, L"PerMonitorV2, PerMonitor") == 0;
}

}  // namespace testing_support
