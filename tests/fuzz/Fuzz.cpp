// A differential message fuzzer: another program on the desktop sends a random stream of window
// messages to Velmora's windows, and the same stream, from the same seed, to the same window
// written by hand in plain Win32 (bench/reference/ByHand.cpp), whose system controls are the
// yardstick. Whatever the window by hand survives, Velmora must survive.
//
// Usage: message_fuzzer COUNT SEED [--renamed] | --list COUNT SEED
//   VELMORA_EXE         the Velmora.exe under test (--renamed: a copy under another name, which
//                       makes the application window that owns the form)
//   VELMORA_BYHAND_EXE  the window by hand, of the same build
// Every few messages it checks the target: alive, answering WM_NULL, no error box. A target that
// fails is started again and the stream goes on. Each death is then replayed on fresh processes
// to find the fewest messages that do it, and those are sent to fresh windows by hand. At the end
// a press must still show the right pair line. Exits 1 on a death the window by hand does not
// share, or if the last press is wrong. --list prints a seed's stream, a line a message.
// The stream (Stream.h), the targets (Targets.h), the judge with its replays (Judge.h) and the
// report (Report.h) each have a file of their own.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/DpiAware.h"
#include "tests/e2e/Driver.h"
#include "tests/fuzz/Judge.h"
#include "tests/fuzz/Report.h"
#include "tests/fuzz/Stream.h"

using namespace fuzz;

int main(int argc, char** argv) {
    FixAddresses();
    if (argc == 4 && std::strcmp(argv[1], "--list") == 0) {  // the stream of a seed, a line a message
        TRandom random(std::strtoull(argv[3], nullptr, 10));
        const int count = std::atoi(argv[2]);
        for (int i = 0; i < count; ++i) std::puts(Line(Draw(random), i).c_str());
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: message_fuzzer COUNT SEED [--renamed] | --list COUNT SEED\n");
        return 2;
    }
    if (!testing_support::AsDpiAwareAsTheProgram()) {
        std::fprintf(stderr, "message_fuzzer lacks the program's DPI awareness (tests/common/TestProgram.rc)\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::uint64_t seed = std::strtoull(argv[2], nullptr, 0);
    const bool renamed = argc > 3 && std::strcmp(argv[3], "--renamed") == 0;
    std::wstring velmora = e2e::ExePath();
    const std::wstring byHand = e2e::PathFromEnvironment(L"VELMORA_BYHAND_EXE");
    if (velmora.empty() || byHand.empty()) {
        std::fprintf(stderr, "VELMORA_EXE and VELMORA_BYHAND_EXE name the two programs\n");
        return 2;
    }
    std::wstring copy;
    if (renamed) {  // under another name the application window carries the taskbar button
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        copy = std::wstring(temp) + L"velmora-renamed.exe";
        if (!CopyFileW(velmora.c_str(), copy.c_str(), FALSE)) {
            std::fprintf(stderr, "could not copy the exe: error %lu\n", GetLastError());
            return 2;
        }
        velmora = copy;
    }
    e2e::ReportDroppedExceptions();
    // What an earlier test left on the clipboard (a million characters, say) is no part of the
    // stream: a WM_PASTE pastes what the fuzzer chose, which is nothing.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    TRandom random(seed);
    std::vector<TMessage> stream;
    stream.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) stream.push_back(Draw(random));

    const DWORD start = GetTickCount();
    std::wstring press;
    const std::vector<TDeath> ours = Run(velmora, stream, "velmora", &press);
    const DWORD ran = GetTickCount();
    Say("velmora: the stream sent in %.1f s, deaths: %zu; now the same stream to the window by hand",
        (ran - start) / 1000.0, ours.size());
    const std::vector<TDeath> theirs = Run(byHand, stream, "by hand", nullptr);
    Say("by hand: the stream sent in %.1f s, deaths: %zu", (GetTickCount() - ran) / 1000.0, theirs.size());

    // Each of velmora's deaths, down to the messages that do it, and whether those kill a fresh
    // window by hand too. The window by hand's own deaths in its pass are only counted.
    int shared = 0, unshared = 0, gone = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        Say("velmora: replaying death %zu of %zu (after #%d) on fresh processes", i + 1, ours.size(), ours[i].index);
        const TVerdict verdict = Judge(velmora, byHand, stream, ours[i]);
        SayVerdict(ours[i], verdict, stream);
        ++(verdict.culprits.empty() ? gone : verdict.shared ? shared : unshared);
    }
    const bool pressed = press == L"张三--李四";
    if (!pressed) Say("the last press shows \"%s\", not 张三--李四", e2e::Utf8(press).c_str());
    Say("seed %llu%s: %d messages in %.1f s; velmora's deaths: %zu, of which a fresh window by hand shares %d, "
        "does not share %d, and %d did not come again; the window by hand's deaths in its own pass: %zu; "
        "last press %s",
        static_cast<unsigned long long>(seed), renamed ? " (renamed)" : "", count, (GetTickCount() - start) / 1000.0,
        ours.size(), shared, unshared, gone, theirs.size(), pressed ? "right" : "WRONG");
    if (!copy.empty()) DeleteFileW(copy.c_str());
    return unshared == 0 && pressed ? 0 : 1;
}
