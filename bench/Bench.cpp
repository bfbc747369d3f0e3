// Runs Velmora and a bare reference window alternately under Wine and reports start-up time,
// memory, size and (Velmora) the time of one press, with Velmora/reference ratios against the
// budgets. It reports; it never fails on a figure.
// Usage: bench VELMORA.exe REFERENCE.exe OUTPUT_DIR [RUNS]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/WinePath.h"

namespace {

using testing_support::WindowsPath;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Find {
    DWORD pid;
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK FindWindowProc(HWND wnd, LPARAM lp) {
    auto* find = reinterpret_cast<Find*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    wchar_t title[64] = {};
    if (pid == find->pid && IsWindowVisible(wnd) && GetWindowTextW(wnd, title, 64) && lstrcmpW(title, find->title) == 0) {
        find->found = wnd;
        return FALSE;
    }
    return TRUE;
}

struct Run {
    double startMs = 0;
    double peakWorkingSetKiB = 0, privateKiB = 0;
    std::vector<double> pressMs, longPressMs;
};

// Start-up ends when the window is shown, active, painted and its focus is where input goes.
Run Measure(const std::wstring& exe, const wchar_t* title, bool velmora, bool presses) {
    Run run;
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double start = Now();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return run;
    Find find{process.dwProcessId, title, nullptr};
    for (int i = 0; i < 60000; ++i) {
        if (!find.found) EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&find));
        if (find.found) {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            if (GetGUIThreadInfo(process.dwThreadId, &info) && info.hwndActive == find.found &&
                (velmora ? (info.hwndFocus && IsChild(find.found, info.hwndFocus)) : true))
                break;
        }
        Sleep(1);
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutW(find.found, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);  // the first paint is done
    run.startMs = Now() - start;
    Sleep(300);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters);
    run.peakWorkingSetKiB = static_cast<double>(counters.PeakWorkingSetSize) / 1024.0;
    run.privateKiB = static_cast<double>(counters.PagefileUsage) / 1024.0;

    if (velmora && presses && find.found) {
        auto at = [&](int x, int y) { return ChildWindowFromPointEx(find.found, POINT{x, y}, CWP_SKIPINVISIBLE); };
        HWND edit1 = at(130, 26), edit2 = at(130, 74), button = at(130, 122);
        auto press = [&](std::vector<double>& into, const std::wstring& name1, const std::wstring& name2, int count) {
            SendMessageW(edit1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name1.c_str()));
            SendMessageW(edit2, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name2.c_str()));
            for (int i = 0; i < count; ++i) {
                const double t = Now();
                SendMessageW(button, BM_CLICK, 0, 0);  // returns once both labels hold their new text
                into.push_back(Now() - t);
            }
        };
        press(run.pressMs, L"张三", L"李四", 200);
        press(run.longPressMs, std::wstring(1000000, L'\u7231'), std::wstring(1000000, L'b'), 10);
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return run;
}

struct Stat {
    double median, low, high;
};

Stat Stats(std::vector<double> values) {
    if (values.empty()) return {0, 0, 0};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench VELMORA.exe REFERENCE.exe OUTPUT_DIR [RUNS]\n");
        return 2;
    }
    const std::wstring velmora = WindowsPath(argv[1]), reference = WindowsPath(argv[2]), out = WindowsPath(argv[3]);
    const int runs = argc > 4 ? std::max(3, std::atoi(argv[4])) : 15;
    Measure(velmora, L"Velmora", true, false);  // warm the file cache and Wine's per-program set-up
    Measure(reference, L"Reference", false, false);
    std::vector<double> vStart, rStart, vWs, rWs, vPriv, rPriv, press, longPress;
    for (int i = 0; i < runs; ++i) {  // alternating, so drift in the machine hits both alike
        Run v = Measure(velmora, L"Velmora", true, i == 0);
        Run r = Measure(reference, L"Reference", false, false);
        vStart.push_back(v.startMs), rStart.push_back(r.startMs);
        vWs.push_back(v.peakWorkingSetKiB), rWs.push_back(r.peakWorkingSetKiB);
        vPriv.push_back(v.privateKiB), rPriv.push_back(r.privateKiB);
        press.insert(press.end(), v.pressMs.begin(), v.pressMs.end());
        longPress.insert(longPress.end(), v.longPressMs.begin(), v.longPressMs.end());
    }
    const Stat s[6] = {Stats(vStart), Stats(rStart), Stats(vWs), Stats(rWs), Stats(vPriv), Stats(rPriv)};
    const Stat p = Stats(press), lp = Stats(longPress);
    const long long vSize = FileSize(velmora), rSize = FileSize(reference);
    std::printf("%d alternating runs each under wine64 (median [min..max])\n", runs);
    std::printf("%-26s %-26s %-26s %s\n", "", "Velmora", "reference", "ratio (budget)");
    const char* names[3] = {"start-up to ready, ms", "peak working set, KiB", "private bytes, KiB"};
    const char* budgets[3] = {"1.10", "1.15", "-"};
    for (int i = 0; i < 3; ++i) {
        std::printf("%-26s %7.1f [%6.1f..%7.1f]  %7.1f [%6.1f..%7.1f]  %.3f (%s)\n", names[i], s[2 * i].median,
                    s[2 * i].low, s[2 * i].high, s[2 * i + 1].median, s[2 * i + 1].low, s[2 * i + 1].high,
                    s[2 * i].median / s[2 * i + 1].median, budgets[i]);
    }
    std::printf("%-26s %7lld                   %7lld                   %.2f\n", "exe size, bytes", vSize, rSize,
                static_cast<double>(vSize) / static_cast<double>(rSize));
    std::printf("press, short names, ms    %7.3f [%6.3f..%7.3f]  (%zu presses)\n", p.median, p.low, p.high, press.size());
    std::printf("press, 1,000,000-char names, ms %7.1f [%6.1f..%7.1f]  (%zu presses)\n", lp.median, lp.low, lp.high,
                longPress.size());

    const std::wstring json = out + L"\\bench.json";
    if (FILE* f = _wfopen(json.c_str(), L"w")) {
        std::fprintf(f,
                     "{\n  \"runs\": %d,\n  \"startup_ms\": {\"velmora\": %.2f, \"reference\": %.2f, \"ratio\": %.3f, "
                     "\"budget\": 1.10},\n  \"peak_working_set_kib\": {\"velmora\": %.0f, \"reference\": %.0f, "
                     "\"ratio\": %.3f, \"budget\": 1.15},\n  \"private_kib\": {\"velmora\": %.0f, \"reference\": %.0f},\n"
                     "  \"exe_bytes\": {\"velmora\": %lld, \"reference\": %lld},\n  \"press_ms\": {\"short\": %.3f, "
                     "\"million_chars\": %.1f}\n}\n",
                     runs, s[0].median, s[1].median, s[0].median / s[1].median, s[2].median, s[3].median,
                     s[2].median / s[3].median, s[4].median, s[5].median, vSize, rSize, p.median, lp.median);
        std::fclose(f);
    }
    const std::wstring svg = out + L"\\bench.svg";
    if (FILE* f = _wfopen(svg.c_str(), L"w")) {
        std::fprintf(f, "<svg xmlns='http://www.w3.org/2000/svg' width='520' height='200' font-family='sans-serif' "
                        "font-size='12'>\n<rect width='100%%' height='100%%' fill='white'/>\n");
        const char* labels[2] = {"start-up (ms)", "peak working set (KiB)"};
        for (int row = 0; row < 2; ++row) {
            const double a = s[2 * row].median, b = s[2 * row + 1].median, top = std::max(a, b);
            const int y = 30 + row * 80;
            std::fprintf(f, "<text x='10' y='%d'>%s</text>\n", y - 8, labels[row]);
            std::fprintf(f, "<rect x='110' y='%d' width='%.0f' height='18' fill='#c8003c'/>", y,
                         300.0 * a / top);
            std::fprintf(f, "<text x='%.0f' y='%d'>Velmora %.1f</text>\n", 115 + 300.0 * a / top, y + 14, a);
            std::fprintf(f, "<rect x='110' y='%d' width='%.0f' height='18' fill='#888'/>", y + 22, 300.0 * b / top);
            std::fprintf(f, "<text x='%.0f' y='%d'>reference %.1f</text>\n", 115 + 300.0 * b / top, y + 36, b);
        }
        std::fprintf(f, "</svg>\n");
        std::fclose(f);
    }
    std::printf("figures: build/bench.json, chart: build/bench.svg\n");
    return 0;
}
