// A differential message fuzzer: another program on the desktop sends a random stream of window
// messages to Velmora's windows, and the same stream, from the same seed, to the same window
// written by hand in plain Win32 (bench/reference/ByHand.cpp), whose system controls are the
// yardstick. Whatever the window by hand survives, Velmora must survive.
//
// Usage: message_fuzzer COUNT SEED [--renamed]
//        message_fuzzer --list COUNT SEED
//        message_fuzzer --replay FILE [TIMES]
//   VELMORA_EXE          the Velmora.exe under test (--renamed: a copy under another name, which
//                        makes the application window that owns the form)
//   VELMORA_BYHAND_EXE   the window by hand, of the same build
//   VELMORA_FUZZ_DEATHS  the folder for the deaths' files (fuzz-deaths in the working folder)
// Every few messages it checks the target: alive, answering WM_NULL, no error box. A target that
// fails is started again and the stream goes on. Each death is then replayed on fresh processes
// to find the fewest messages that do it, and those are sent to fresh windows by hand; they are
// written to a file of their own. At the end a press must still show the right pair line. Exits 1
// on a death the window by hand does not share, on one that does not come again, or if the last
// press is wrong.
// --list prints a seed's stream, a line a message. --replay sends a death's file to TIMES (10)
// fresh processes of each program and exits 1 if Velmora dies of it and the window by hand never.
// The stream (Stream.h), the targets (Targets.h), the judge with its replays (Judge.h) and the
// report (Report.h) each have a file of their own.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/DpiAware.h"
#include "tests/e2e/Driver.h"
#include "tests/fuzz/Judge.h"
#include "tests/fuzz/Report.h"
#include "tests/fuzz/Stream.h"

using namespace fuzz;

namespace {

// The stream is held whole, about 48 bytes a message: ten million is half a gigabyte.
constexpr unsigned long long kMostMessages = 10'000'000;
constexpr unsigned long long kMostTries = 1000;

const char kUsage[] = "usage: message_fuzzer COUNT SEED [--renamed] | --list COUNT SEED | --replay FILE [TIMES]";

int Wrong(const std::string& why) {
    std::fprintf(stderr, "message_fuzzer: %s (%s)\n", why.c_str(), kUsage);
    return 2;
}

// A whole argument as a decimal number, leading zeros and all, within [least, most].
std::optional<unsigned long long> Decimal(const std::wstring& text, unsigned long long least, unsigned long long most) {
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos) return std::nullopt;
    errno = 0;
    const unsigned long long value = std::wcstoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < least || value > most) return std::nullopt;
    return value;
}

// The exe to send to: Velmora as built, or a copy under another name, where the application window
// carries the taskbar button. The copy is removed when this ends.
class TExe {
public:
    explicit TExe(bool renamed) : path_(e2e::ExePath()) {
        if (!renamed || path_.empty()) return;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        copy_ = std::wstring(temp) + L"velmora-renamed.exe";
        if (!CopyFileW(path_.c_str(), copy_.c_str(), FALSE)) {
            std::fprintf(stderr, "could not copy the exe: error %lu\n", GetLastError());
            copy_.clear();
            path_.clear();
            return;
        }
        path_ = copy_;
    }
    ~TExe() {
        if (!copy_.empty()) DeleteFileW(copy_.c_str());
    }
    TExe(const TExe&) = delete;
    TExe& operator=(const TExe&) = delete;
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_, copy_;
};

// What both programs need before the first message: the err+seh channel on for the processes to
// come, and an empty clipboard (what an earlier test left there, a million characters say, is no
// part of the stream: a WM_PASTE pastes what the fuzzer chose, which is nothing).
void PrepareTargets() {
    e2e::ReportDroppedExceptions();
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

int Fuzz(unsigned long long count, std::uint64_t seed, bool renamed) {
    const TExe velmora(renamed);
    const std::wstring byHand = e2e::PathFromEnvironment(L"VELMORA_BYHAND_EXE");
    if (velmora.Path().empty() || byHand.empty()) {
        std::fprintf(stderr, "VELMORA_EXE and VELMORA_BYHAND_EXE name the two programs\n");
        return 2;
    }
    PrepareTargets();
    TRandom random(seed);
    std::vector<TMessage> stream;
    stream.reserve(static_cast<std::size_t>(count));
    for (unsigned long long i = 0; i < count; ++i) stream.push_back(Draw(random));

    const DWORD start = GetTickCount();
    std::wstring press;
    const std::vector<TDeath> ours = Run(velmora.Path(), stream, "velmora", &press);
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
        const TVerdict verdict = Judge(velmora.Path(), byHand, stream, ours[i]);
        SayVerdict(ours[i], verdict, stream, {seed, renamed}, i + 1);
        ++(verdict.culprits.empty() ? gone : verdict.shared ? shared : unshared);
    }
    const bool pressed = press == L"张三--李四";
    if (!pressed) Say("the last press shows \"%s\", not 张三--李四", e2e::Utf8(press).c_str());
    Say("seed %llu%s: %llu messages in %.1f s; velmora's deaths: %zu, of which a fresh window by hand shares %d, "
        "does not share %d, and %d did not come again; the window by hand's deaths in its own pass: %zu; "
        "last press %s",
        static_cast<unsigned long long>(seed), renamed ? " (renamed)" : "", count, (GetTickCount() - start) / 1000.0,
        ours.size(), shared, unshared, gone, theirs.size(), pressed ? "right" : "WRONG");
    // Every way the fuzzer knows a death by is real (an exit, a lost window, an error box, a dropped
    // exception of the target's own thread, no answer for half a minute), so one that does not come
    // again is a death it cannot explain, not a false alarm: it fails the run as one not shared does.
    if (gone) Say("%d of velmora's deaths did not come again: unexplained, they fail the run as well", gone);
    return unshared == 0 && gone == 0 && pressed ? 0 : 1;
}

// A death's file, as Report.cpp writes it: comments (#), "renamed", and a message a line.
struct TReplayFile {
    bool renamed = false;
    std::vector<TMessage> messages;
};

// The file by its Windows path; `shown` is how the caller named it.
std::optional<TReplayFile> ReadReplayFile(const std::wstring& path, const std::string& shown, std::string& why) {
    std::ifstream file(path.c_str());
    if (!file) {
        why = "cannot read " + shown;
        return std::nullopt;
    }
    TReplayFile replay;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line == "renamed") {
            replay.renamed = true;
            continue;
        }
        const auto message = ParseLine(line);
        if (!message) {
            why = shown;
            why += ", line " + std::to_string(number) + ", is not a message: ";
            why += line;
            return std::nullopt;
        }
        replay.messages.push_back(message->message);
    }
    if (replay.messages.empty()) {
        why = shown + " holds no message";
        return std::nullopt;
    }
    return replay;
}

int Replay(const std::wstring& path, unsigned long long times) {
    std::string why;
    const auto replay = ReadReplayFile(testing_support::WindowsPath(path), e2e::Utf8(path), why);
    if (!replay) return Wrong(why);
    const TExe velmora(replay->renamed);
    const std::wstring byHand = e2e::PathFromEnvironment(L"VELMORA_BYHAND_EXE");
    if (velmora.Path().empty() || byHand.empty()) {
        std::fprintf(stderr, "VELMORA_EXE and VELMORA_BYHAND_EXE name the two programs\n");
        return 2;
    }
    PrepareTargets();
    Say("replaying %zu messages%s on %llu fresh processes of each program", replay->messages.size(),
        replay->renamed ? " (renamed)" : "", times);
    unsigned long long ours = 0, theirs = 0;
    for (unsigned long long t = 1; t <= times; ++t) {
        const auto our = EndOf(velmora.Path(), replay->messages);
        const auto their = EndOf(byHand, replay->messages);
        ours += our.has_value();
        theirs += their.has_value();
        Say("try %llu of %llu: velmora %s; the window by hand %s", t, times, our ? our->c_str() : "lives",
            their ? their->c_str() : "lives");
    }
    const char* verdict = !ours ? "velmora survives them" : theirs ? "shared" : "NOT SHARED";
    Say("replayed %llu times: velmora died %llu times, the window by hand %llu: %s", times, ours, theirs, verdict);
    return ours && !theirs ? 1 : 0;
}

}  // namespace

int main() {
    FixAddresses();
    const std::vector<std::wstring> arguments = testing_support::Arguments();
    const auto count = [&](std::size_t i) { return Decimal(arguments[i], 1, kMostMessages); };
    const auto seed = [&](std::size_t i) { return Decimal(arguments[i], 0, UINT64_MAX); };
    const auto said = [&](std::size_t i) { return "'" + e2e::Utf8(arguments[i]) + "'"; };
    if (arguments.size() == 3 && arguments[0] == L"--list") {  // the stream of a seed, a line a message
        if (!count(1)) return Wrong("COUNT is a whole number from 1 to 10000000, not " + said(1));
        if (!seed(2)) return Wrong("SEED is a whole number from 0 to 18446744073709551615, not " + said(2));
        TRandom random(*seed(2));
        for (unsigned long long i = 0; i < *count(1); ++i) std::puts(Line(Draw(random), static_cast<int>(i)).c_str());
        return 0;
    }
    if (!testing_support::AsDpiAwareAsTheProgram()) {
        std::fprintf(stderr, "message_fuzzer lacks the program's DPI awareness (tests/common/TestProgram.rc)\n");
        return 2;
    }
    if (!arguments.empty() && arguments[0] == L"--replay") {
        if (arguments.size() < 2 || arguments.size() > 3) return Wrong("--replay takes a FILE and at most TIMES");
        const auto times = arguments.size() == 3 ? Decimal(arguments[2], 1, kMostTries) : 10ull;
        if (!times) return Wrong("TIMES is a whole number from 1 to 1000, not " + said(2));
        return Replay(arguments[1], *times);
    }
    const bool renamed = arguments.size() == 3 && arguments[2] == L"--renamed";
    if (arguments.size() != 2 && !renamed) return Wrong("COUNT and SEED, and --renamed if any");
    if (!count(0)) return Wrong("COUNT is a whole number from 1 to 10000000, not " + said(0));
    if (!seed(1)) return Wrong("SEED is a whole number from 0 to 18446744073709551615, not " + said(1));
    return Fuzz(*count(0), *seed(1), renamed);
}
