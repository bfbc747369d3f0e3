// Runs Velmora, the same window written by hand in plain Win32 (built with Velmora's options, and
// built plainly, as a programmer who never heard of them would), and a bare one-window program
// alternately under Wine, and reports start-up time, memory, size and the time of a press, with
// Velmora's ratios to each: the budgets are against the window by hand, the plain one is the peer
// a user compares with, the bare window is the physical limit. It reports; it never fails on a
// figure.
// Usage: bench VELMORA.exe BYHAND.exe BYHAND_PLAIN.exe BARE.exe OUTPUT_DIR [RUNS]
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

// Milliseconds from the performance counter. Only differences between two calls mean anything. The
// frequency is fixed while the system runs, so it is asked for once, on the first call: with a
// frequency of 10,000,000 a difference of 25,000 ticks is 2.5 ms.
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

// Travels through EnumWindows as its LPARAM: pid and title go in, and found comes out, staying
// null until a window matches.
struct Find {
    DWORD pid;
    const wchar_t* title;
    HWND found;
};

// Takes the first visible top-level window that belongs to the process and carries exactly the
// wanted title. A hidden window, or one with an empty title, is passed over, so a start is not
// credited before the window shows.
BOOL CALLBACK FindWindowProc(HWND wnd, LPARAM lp) {
    auto* find = reinterpret_cast<Find*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    wchar_t title[64] = {};
    if (pid == find->pid && IsWindowVisible(wnd) && GetWindowTextW(wnd, title, 64) &&
        lstrcmpW(title, find->title) == 0) {
        find->found = wnd;
        // FALSE ends the enumeration, so a later match cannot replace this one.
        return FALSE;
    }
    return TRUE;
}

// What one start of one program gave. The figures stay zero if the process could not be created,
// and the three vectors stay empty unless the run was asked to press.
struct Run {
    bool started = false;  // the process started, and its window was found
    double startMs = 0;
    double peakWorkingSetKiB = 0, privateKiB = 0;
    std::vector<double> pressMs, longPressMs, longPaintMs;
};

// Start-up ends when the window is shown, active, painted and (where it has fields) its focus is
// where input goes.
Run Measure(const std::wstring& exe, const wchar_t* title, bool fields, bool presses) {
    Run run;
    // Quoted so that a path with spaces stays one argument, and held in a string of its own
    // because CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double start = Now();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return run;
    // Polling the window server while the program starts would slow the start it measures: wait
    // for the program's first idle moment, then check that it is ready (and poll if not yet).
    WaitForInputIdle(process.hProcess, 10000);
    Find find{process.dwProcessId, title, nullptr};
    // Each turn sleeps at least a millisecond, so a program that never gets ready holds the bench
    // for a minute or more, not for ever. Once the window is found it is not searched for again;
    // only its activation and focus are still polled.
    for (int i = 0; i < 60000; ++i) {
        if (!find.found) EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&find));
        if (find.found) {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            // Reads another process's active and focused windows, which GetFocus could not. With
            // fields, the focus must be on a child: the form itself having it is not yet ready.
            // The bare window has no fields, so being active is enough.
            if (GetGUIThreadInfo(process.dwThreadId, &info) && info.hwndActive == find.found &&
                (fields ? (info.hwndFocus && IsChild(find.found, info.hwndFocus)) : true))
                break;
        }
        Sleep(1);
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutW(find.found, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);  // the first paint is done
    run.startMs = Now() - start;
    run.started = find.found != nullptr;
    // The start time is already taken, so this pause is not part of it; memory is read only after
    // it.
    Sleep(300);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // Read before any press, so the million-character texts below add nothing to the peak or the
    // private bytes. That is why a run that presses can still count with the others.
    GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters);
    run.peakWorkingSetKiB = static_cast<double>(counters.PeakWorkingSetSize) / 1024.0;
    run.privateKiB = static_cast<double>(counters.PagefileUsage) / 1024.0;

    if (presses && find.found) {
        // The controls are found by a point in the form's client area, not by id. The points lie
        // two pixels inside each control's corner at 96 dpi: the first field of the window by hand
        // starts at 128, 24, and 130, 26 is in it.
        auto at = [&](int x, int y) { return ChildWindowFromPointEx(find.found, POINT{x, y}, CWP_SKIPINVISIBLE); };
        HWND edit1 = at(130, 26), edit2 = at(130, 74), button = at(130, 122);
        // The press: from BM_CLICK to both labels holding their text (the handler has returned);
        // then until the window has painted what changed and answers again.
        auto press = [&](const std::wstring& name1, const std::wstring& name2, int count, std::vector<double>& pressed,
                         std::vector<double>* painted) {
            // The names are set once, ahead of the clock, so the loop times the press alone. The
            // system carries WM_SETTEXT's string into the other process, so a pointer from this
            // one will do.
            SendMessageW(edit1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name1.c_str()));
            SendMessageW(edit2, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name2.c_str()));
            for (int i = 0; i < count; ++i) {
                const double t = Now();
                // SendMessageW returns only when the other process has handled the click, so the
                // time includes the switch there and back.
                SendMessageW(button, BM_CLICK, 0, 0);
                pressed.push_back(Now() - t);
                if (!painted) continue;
                // Without RDW_INVALIDATE nothing new is marked for painting: only what the press
                // itself changed is drawn. The time pushed below runs from the same start as the
                // press, so it includes it.
                RedrawWindow(find.found, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                SendMessageTimeoutW(find.found, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
                painted->push_back(Now() - t);
            }
        };
        press(L"张三", L"李四", 200, run.pressMs, nullptr);
        press(std::wstring(1000000, L'\u7231'), std::wstring(1000000, L'b'), 10, run.longPressMs, &run.longPaintMs);
    }
    // Ended outright, without asking the window to close, then waited for, so that the next
    // program measured does not share the machine with this one.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return run;
}

struct Stat {
    double median, low, high;
};

// Takes a copy, since it sorts, and the caller's order is kept. The median is the element at size
// / 2: the eighth of 15, and for an even count the upper of the middle two, so the 101st of 200.
// No values give three zeros.
Stat Stats(std::vector<double> values) {
    if (values.empty()) return {0, 0, 0};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// The size comes in two 32-bit halves; the high one is widened before the shift, which would
// otherwise lose it. A file that cannot be read gives -1.
long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main() {
    const std::vector<std::wstring> arguments = testing_support::Arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: bench VELMORA.exe BYHAND.exe BYHAND_PLAIN.exe BARE.exe OUTPUT_DIR [RUNS]\n");
        return 2;
    }
    struct Program {
        const char* name;
        std::wstring exe;
        const wchar_t* title;
        bool fields;
        std::vector<double> start, workingSet, privateBytes;
        // Start-up, working set and private bytes, in that order: the names, budgets and JSON keys
        // below use the same index.
        Stat s[3];
        long long size;
        int failed = 0;  // starts that failed (CreateProcess refused, no window): not counted
    };
    // The order matters: the presses, the short names v, h, pl and b, the table's columns and the
    // chart's colours all go by position.
    Program programs[4] = {
        {"Velmora", WindowsPath(arguments[0]), L"Velmora", true, {}, {}, {}, {}, 0, 0},
        {"by hand", WindowsPath(arguments[1]), L"Velmora", true, {}, {}, {}, {}, 0, 0},
        {"plain", WindowsPath(arguments[2]), L"Velmora", true, {}, {}, {}, {}, 0, 0},
        {"bare window", WindowsPath(arguments[3]), L"Reference", false, {}, {}, {}, {}, 0, 0},
    };
    const std::wstring out = WindowsPath(arguments[4]);
    // At least 3 runs: "2" gives 3, and so does text that is no number, which _wtoi reads as 0.
    // Without the argument there are 15.
    const int runs = arguments.size() > 5 ? std::max(3, _wtoi(arguments[5].c_str())) : 15;
    for (Program& program : programs) Measure(program.exe, program.title, program.fields, false);  // warm caches
    std::vector<double> press, longPress, longPaint, byHandLongPaint;
    for (int i = 0; i < runs; ++i) {  // alternating, so drift in the machine hits all alike
        for (Program& program : programs) {
            // Only the first round presses, and only in Velmora and the window by hand. Should
            // that one start fail, its press figures stay empty and print as zeros.
            const bool presses = i == 0 && (&program == &programs[0] || &program == &programs[1]);
            Run run = Measure(program.exe, program.title, program.fields, presses);
            if (!run.started) {
                ++program.failed;
                continue;
            }
            program.start.push_back(run.startMs);
            program.workingSet.push_back(run.peakWorkingSetKiB);
            program.privateBytes.push_back(run.privateKiB);
            if (presses && &program == &programs[0]) {
                press = run.pressMs;
                longPress = run.longPressMs;
                longPaint = run.longPaintMs;
            } else if (presses) {
                byHandLongPaint = run.longPaintMs;
            }
        }
    }
    for (Program& program : programs) {
        program.s[0] = Stats(program.start);
        program.s[1] = Stats(program.workingSet);
        program.s[2] = Stats(program.privateBytes);
        program.size = FileSize(program.exe);
    }
    const Program &v = programs[0], &h = programs[1], &pl = programs[2], &b = programs[3];
    const char* names[3] = {"start-up to ready, ms", "peak working set, KiB", "private bytes, KiB"};
    // The highest allowed ratio to the window by hand, one for each row: at 1.05, a median of 104
    // against 100 is within it and 106 is marked over.
    const double budgets[3] = {1.05, 1.02, 1.05};
    std::printf(
        "%d alternating runs each under wine64 (median [min..max]); by hand: built as Velmora is; plain: the "
        "same, built with -Os -static alone\n",
        runs);
    std::printf("%-23s %-25s %-25s %-25s %-25s %-18s %-7s %s\n", "", "Velmora", "by hand", "plain", "bare window",
                "/by hand (budget)", "/plain", "/bare");
    for (int i = 0; i < 3; ++i) {
        std::printf("%-23s", names[i]);
        for (const Program& program : programs)
            std::printf(" %8.1f [%6.1f..%7.1f]", program.s[i].median, program.s[i].low, program.s[i].high);
        const double ratio = v.s[i].median / h.s[i].median;
        std::printf("  %.3f (%.2f)%s  %.3f   %.3f\n", ratio, budgets[i], ratio <= budgets[i] ? "   " : " over",
                    v.s[i].median / pl.s[i].median, v.s[i].median / b.s[i].median);
    }
    const auto over = [](const Program& a, const Program& c) {
        // Divided as doubles: whole numbers would cut a ratio such as 1.9 down to 1.
        return static_cast<double>(a.size) / static_cast<double>(c.size);
    };
    std::printf(
        "%-23s %8lld                  %8lld                  %8lld                  %8lld                  %.2f "
        "             %.2f    %.2f\n",
        "exe size, bytes", v.size, h.size, pl.size, b.size, over(v, h), over(v, pl), over(v, b));
    const Stat p = Stats(press), lp = Stats(longPress), lpp = Stats(longPaint), hpp = Stats(byHandLongPaint);
    for (const Program& program : programs) {
        if (program.failed)
            std::printf("%s: %d of its starts failed and are not counted\n", program.name, program.failed);
    }
    std::printf("press, short names, ms                 %7.3f [%6.3f..%7.3f]  (%zu presses)\n", p.median, p.low, p.high,
                press.size());
    constexpr double kLongPressBudget = 16;  // ms: a frame at 60 Hz
    std::printf("press, 1,000,000-char names, ms        %7.1f [%6.1f..%7.1f]  (budget %.0f)%s\n", lp.median, lp.low,
                lp.high, kLongPressBudget, lp.median <= kLongPressBudget ? "" : " over");
    std::printf("  ... painted and answering again, ms  %7.1f [%6.1f..%7.1f]  (by hand: %.1f)\n", lpp.median, lpp.low,
                lpp.high, hpp.median);

    const std::wstring json = out + L"\\bench.json";
    if (FILE* f = _wfopen(json.c_str(), L"w")) {
        std::fprintf(f, "{\n  \"runs\": %d,\n", runs);
        const char* keys[3] = {"startup_ms", "peak_working_set_kib", "private_kib"};
        // Each object ends with a comma, which is valid only because exe_bytes always follows the
        // loop.
        for (int i = 0; i < 3; ++i) {
            std::fprintf(
                f,
                "  \"%s\": {\"velmora\": %.2f, \"by_hand\": %.2f, \"plain\": %.2f, \"bare\": %.2f, "
                "\"ratio_by_hand\": %.3f, \"budget_by_hand\": %.2f, \"ratio_plain\": %.3f, \"ratio_bare\": %.3f},\n",
                keys[i], v.s[i].median, h.s[i].median, pl.s[i].median, b.s[i].median, v.s[i].median / h.s[i].median,
                budgets[i], v.s[i].median / pl.s[i].median, v.s[i].median / b.s[i].median);
        }
        std::fprintf(f,
                     "  \"exe_bytes\": {\"velmora\": %lld, \"by_hand\": %lld, \"plain\": %lld, \"bare\": %lld},\n  "
                     "\"press_ms\": "
                     "{\"short\": %.3f, \"million_chars\": %.1f, \"million_chars_budget\": %.0f, "
                     "\"million_chars_painted\": %.1f, \"million_chars_painted_by_hand\": %.1f}\n}\n",
                     v.size, h.size, pl.size, b.size, p.median, lp.median, kLongPressBudget, lpp.median, hpp.median);
        std::fclose(f);
    }
    const std::wstring svg = out + L"\\bench.svg";
    if (FILE* f = _wfopen(svg.c_str(), L"w")) {
        std::fprintf(f,
                     "<svg xmlns='http://www.w3.org/2000/svg' width='560' height='290' font-family='sans-serif' "
                     "font-size='12'>\n<rect width='100%%' height='100%%' fill='white'/>\n");
        const char* labels[2] = {"start-up (ms)", "peak working set (KiB)"};
        const char* colours[4] = {"#c8003c", "#3c64c8", "#78a0e6", "#888"};
        for (int row = 0; row < 2; ++row) {
            // Each row has its own scale, its largest median filling 300 pixels: with a top of
            // 200, a value of 150 draws a bar of 225 and its text starts at 340.
            const double top = std::max({v.s[row].median, h.s[row].median, pl.s[row].median, b.s[row].median});
            // The rows start at 30 and 160, with bars 24 apart. The last bar runs from 232 to 250,
            // inside the picture's height of 290; a third row would need a taller one.
            const int y = 30 + row * 130;
            std::fprintf(f, "<text x='10' y='%d'>%s</text>\n", y - 8, labels[row]);
            for (int k = 0; k < 4; ++k) {
                const double value = programs[k].s[row].median;
                std::fprintf(f, "<rect x='110' y='%d' width='%.0f' height='18' fill='%s'/>", y + 24 * k,
                             300.0 * value / top, colours[k]);
                std::fprintf(f, "<text x='%.0f' y='%d'>%s %.1f</text>\n", 115 + 300.0 * value / top, y + 24 * k + 14,
                             programs[k].name, value);
            }
        }
        std::fprintf(f, "</svg>\n");
        std::fclose(f);
    }
    std::printf("figures: build/bench.json, chart: build/bench.svg\n");
    return 0;
}
