// A differential message fuzzer: another program on the desktop sends a random stream of window
// messages to Velmora's windows, and the same stream, from the same seed, to the same window
// written by hand in plain Win32 (bench/reference/ByHand.cpp), whose system controls are the
// yardstick. Whatever the window by hand survives, Velmora must survive, and nothing that dies in
// Velmora's own code is excused.
//
// A run is made of parts, each a process of this program, which tools/fuzz-parts runs one after
// another or side by side (each in a Wine set-up of its own) and whose files it reads for the
// verdict:
//   message_fuzzer --pass velmora|byhand FROM TO SEED [--renamed]
//        the messages #FROM to #TO-1 of the seed's stream to fresh processes of one program, one
//        after another as each dies, and a press at the end: PROGRAM-FROM.txt
//   message_fuzzer --judge N SEED PARTS [--renamed]
//        Velmora's Nth death (in the order of the stream, over all its pass parts) replayed on
//        fresh processes down to the fewest messages that do it again at the same place, and
//        judged by that place: judge-N.txt, and the death's own file for a replay. Where the
//        window by hand's own pass (PARTS parts) is needed before all of it has ended, it ends
//        with exit code 3 and no file, to be run again once it has.
//   message_fuzzer --try K FILE
//        a death's file sent to a fresh process of each program: try-K.txt
//   message_fuzzer --list COUNT SEED
//        the seed's stream, a line a message
//   message_fuzzer --said run COUNT SEED PARTS SECONDS [--renamed] | --said replay TIMES
//        the verdict of what the parts' files say (and cannot.txt, where tools/fuzz-parts wrote why
//        a part could not judge): every death judged, the summary line; exit code 0 if it passed
//   VELMORA_EXE          the Velmora.exe under test (--renamed: a copy under another name, which
//                        makes the application window that owns the form)
//   VELMORA_BYHAND_EXE   the window by hand, of the same build
//   VELMORA_FUZZ_RUN     the folder for the parts' files (fuzz-run in the working folder)
//   VELMORA_FUZZ_DEATHS  the folder for the deaths' files (fuzz-deaths in the working folder)
//   VELMORA_FUZZ_PROGRESS=1  a progress line every few seconds
// Every few messages it checks the target: alive, answering WM_NULL, no error box, no exception
// dropped; a death is known by what it was and where (Death.h). A target that does not start, or a
// desktop that is gone, judges nothing: the part says so (its file's "cannot" line) and ends.
// The stream (Stream.h), the targets (Targets.h), the deaths (Death.h), the judge with its replays
// (Judge.h) and the report (Report.h) each have a file of their own.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/DpiAware.h"
#include "tests/e2e/Driver.h"
#include "tests/fuzz/Judge.h"
#include "tests/fuzz/Report.h"
#include "tests/fuzz/Stream.h"
#include "tests/fuzz/Summary.h"
#include "tests/fuzz/Targets.h"

using namespace fuzz;

namespace {

// The stream is held whole, about 48 bytes a message: ten million is half a gigabyte.
constexpr unsigned long long kMostMessages = 10'000'000;

const char kUsage[] =
    "usage: message_fuzzer --pass velmora|byhand FROM TO SEED [--renamed] | --judge N SEED PARTS [--renamed] | "
    "--try K FILE | --list COUNT SEED";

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

std::vector<TMessage> StreamOf(std::uint64_t seed, unsigned long long count) {
    TRandom random(seed);
    std::vector<TMessage> stream;
    stream.reserve(static_cast<std::size_t>(count));
    for (unsigned long long i = 0; i < count; ++i) stream.push_back(Draw(random));
    return stream;
}

bool Progress() {
    const wchar_t* on = _wgetenv(L"VELMORA_FUZZ_PROGRESS");
    return on && std::wcscmp(on, L"1") == 0;
}

struct TPrograms {
    std::wstring velmora, byHand;
};

// Both programs' paths, or nothing after saying what is missing.
std::optional<TPrograms> Programs(const TExe& velmora) {
    const std::wstring byHand = e2e::PathFromEnvironment(L"VELMORA_BYHAND_EXE");
    if (velmora.Path().empty() || byHand.empty()) {
        std::fprintf(stderr, "VELMORA_EXE and VELMORA_BYHAND_EXE name the two programs\n");
        return std::nullopt;
    }
    return TPrograms{velmora.Path(), byHand};
}

int PassPart(bool ofVelmora, unsigned long long from, unsigned long long to, std::uint64_t seed, bool renamed) {
    const TExe velmora(renamed);
    const auto programs = Programs(velmora);
    if (!programs) return 2;
    const std::vector<TMessage> stream = StreamOf(seed, to);
    const char* label = ofVelmora ? "velmora" : "by hand";
    const DWORD start = GetTickCount();
    Say("%s: sending messages #%llu to #%llu", label, from, to - 1);
    const TPass pass = Pass(ofVelmora ? programs->velmora : programs->byHand, stream, static_cast<int>(from),
                            static_cast<int>(to), label, Progress());
    char title[160];
    std::snprintf(title, sizeof title, "%s, messages #%llu to #%llu of seed %llu%s", label, from, to - 1,
                  static_cast<unsigned long long>(seed), renamed ? " (renamed)" : "");
    const std::string name = std::string(ofVelmora ? "velmora-" : "byhand-") + std::to_string(from) + ".txt";
    if (pass.cannot)
        Say("%s: could not judge: %s", label, pass.cannot->c_str());
    else
        Say("%s: messages #%llu to #%llu sent in %.1f s, deaths: %zu", label, from, to - 1,
            (GetTickCount() - start) / 1000.0, pass.deaths.size());
    if (!WritePass(name, title, pass)) {
        std::fprintf(stderr, "could not write %s in %s\n", name.c_str(), RunFolder().shown.c_str());
        return 1;
    }
    return pass.cannot ? 1 : 0;
}

// Every pass part's file of one program, in the order of the stream; nothing if one is missing
// or unfinished.
std::optional<std::vector<TPassFile>> PassFiles(const char* program, std::string& why) {
    std::vector<std::pair<unsigned long long, std::string>> names;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern =
        RunFolder().path + L"\\" + std::wstring(program, program + std::strlen(program)) + L"-*.txt";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = e2e::Utf8(found.cFileName);
            names.emplace_back(std::strtoull(name.c_str() + std::strlen(program) + 1, nullptr, 10), name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::vector<TPassFile> files;
    for (const auto& [from, name] : names) {
        auto file = ReadPass(name);
        if (!file || !file->done) {
            why = name + " in " + RunFolder().shown + " is not the file of a finished part";
            return std::nullopt;
        }
        files.push_back(*file);
    }
    return files;
}

// A judgement that needs the window by hand's whole pass before it has ended: its part ends with
// exit code 3 and no file, and tools/fuzz-parts runs it again once the pass has ended.
struct TNeedTheirs {};
constexpr int kNeedsTheirs = 3;

// The window by hand's deaths in its own pass, all of its `parts` of it. A part that could not
// write its file leaves byhand-failed (tools/fuzz-parts).
std::vector<TDeath> TheirDeaths(std::size_t parts) {
    if (GetFileAttributesW((RunFolder().path + L"\\byhand-failed").c_str()) != INVALID_FILE_ATTRIBUTES)
        throw TCannotJudge{"a part of the window by hand's own pass could not be sent"};
    std::string why;
    const auto theirs = PassFiles("byhand", why);
    if (!theirs || theirs->size() < parts) throw TNeedTheirs{};
    std::vector<TDeath> deaths;
    for (const TPassFile& file : *theirs) deaths.insert(deaths.end(), file.pass.deaths.begin(), file.pass.deaths.end());
    return deaths;
}

int JudgePart(unsigned long long number, std::uint64_t seed, std::size_t theirParts, bool renamed) {
    const TExe velmora(renamed);
    const auto programs = Programs(velmora);
    if (!programs) return 2;
    std::string why;
    const auto ours = PassFiles("velmora", why);
    if (!ours) return Wrong(why);
    std::vector<TDeath> deaths;
    for (const TPassFile& file : *ours) deaths.insert(deaths.end(), file.pass.deaths.begin(), file.pass.deaths.end());
    if (number > deaths.size())
        return Wrong("velmora has " + std::to_string(deaths.size()) + " deaths in " + RunFolder().shown + ", not " +
                     std::to_string(number));
    const TDeath& death = deaths[static_cast<std::size_t>(number - 1)];
    const std::vector<TMessage> stream = StreamOf(seed, static_cast<unsigned long long>(death.index) + 1);
    const std::string name = "judge-" + std::to_string(number) + ".txt";
    const bool progress = Progress();
    if (progress) Say("velmora: replaying death %llu (after #%d) on fresh processes", number, death.index);
    std::vector<std::string> heads, lines;
    try {
        TVerdict verdict = Judge(
            programs->velmora, programs->byHand, stream, death, [theirParts] { return TheirDeaths(theirParts); },
            progress);
        ConfirmReplay(programs->velmora, stream, death, verdict);
        static const char* const statuses[] = {"shared", "not-shared", "own", "look"};
        heads.push_back(std::string("status ") + statuses[static_cast<int>(verdict.status)]);
        if (verdict.culprits.empty()) heads.emplace_back("gone");
        lines = VerdictLines(death, verdict, stream, {seed, renamed}, static_cast<std::size_t>(number));
    } catch (const TCannotJudge& cannot) {
        heads.emplace_back("status cannot");
        lines = {"velmora " + Describe(death.end) + " after #" + std::to_string(death.index) +
                 ": could not be judged: " + cannot.why};
    } catch (const TNeedTheirs&) {
        Say("velmora: death %llu did not come again; its judgement waits for the window by hand's own pass", number);
        return kNeedsTheirs;
    }
    for (const std::string& line : lines) Say("%s", line.c_str());
    if (!WriteResult(name, heads, lines)) {
        std::fprintf(stderr, "could not write %s in %s\n", name.c_str(), RunFolder().shown.c_str());
        return 1;
    }
    return heads.front() == "status cannot" ? 1 : 0;
}

// One try of a replay: the messages to a fresh process of each program, and how each ended.
int TryPart(unsigned long long number, const std::wstring& path) {
    std::string why;
    const auto replay = ReadReplayFile(testing_support::WindowsPath(path), e2e::Utf8(path), why);
    if (!replay) return Wrong(why);
    const TExe velmora(replay->renamed);
    const auto programs = Programs(velmora);
    if (!programs) return 2;
    const std::string name = "try-" + std::to_string(number) + ".txt";
    std::vector<std::string> heads, lines;
    try {
        // The file's own death, where it says one, is velmora's too: a try that dies another way
        // is named as such.
        const auto ours = EndOf(programs->velmora, replay->messages);
        const auto theirs = EndOf(programs->byHand, replay->messages);
        auto said = [](const std::optional<TEnd>& end) { return end ? Describe(*end) : std::string("lives"); };
        std::string line = "try " + std::to_string(number) + ": velmora " + said(ours);
        if (ours && replay->end && Signature(*ours) != Signature(*replay->end)) line += " (not the file's death)";
        lines.push_back(line + "; the window by hand " + said(theirs));
        heads.push_back("velmora " + (ours ? Serialize(*ours) : std::string("lives")));
        heads.push_back("byhand " + (theirs ? Serialize(*theirs) : std::string("lives")));
    } catch (const TCannotJudge& cannot) {
        heads.emplace_back("status cannot");
        lines.push_back("try " + std::to_string(number) + ": could not judge: " + cannot.why);
    }
    for (const std::string& line : lines) Say("%s", line.c_str());
    if (!WriteResult(name, heads, lines)) {
        std::fprintf(stderr, "could not write %s in %s\n", name.c_str(), RunFolder().shown.c_str());
        return 1;
    }
    return heads.front() == "status cannot" ? 1 : 0;
}

// Why a part could not judge, where tools/fuzz-parts wrote it (cannot.txt in the run folder).
std::optional<std::string> CannotJudge() {
    const auto result = ReadResult("cannot.txt");
    if (!result || result->heads.empty()) return std::nullopt;
    return result->heads.front();
}

int Said(const TSaid& said) {
    for (const std::string& line : said.lines) Say("%s", line.c_str());
    return said.passed ? 0 : 1;
}

}  // namespace

int main() {
    // Lines end in LF, as every other tool's do: a line taken from a log by a script (a replay's
    // command, say) carries no CR.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    FixAddresses();
    const std::vector<std::wstring> arguments = testing_support::Arguments();
    const auto said = [&](std::size_t i) { return "'" + e2e::Utf8(arguments[i]) + "'"; };
    const auto seedAt = [&](std::size_t i) { return Decimal(arguments[i], 0, UINT64_MAX); };
    const char* const seedRange = "SEED is a whole number from 0 to 18446744073709551615, not ";
    const std::wstring verb = arguments.empty() ? L"" : arguments[0];
    if (verb == L"--list" && arguments.size() == 3) {  // the stream of a seed, a line a message
        const auto count = Decimal(arguments[1], 1, kMostMessages);
        if (!count) return Wrong("COUNT is a whole number from 1 to 10000000, not " + said(1));
        if (!seedAt(2)) return Wrong(seedRange + said(2));
        TRandom random(*seedAt(2));
        for (unsigned long long i = 0; i < *count; ++i) std::puts(Line(Draw(random), static_cast<int>(i)).c_str());
        return 0;
    }
    // Read from files alone: it needs no display, and runs where a set-up's has gone away.
    if (verb == L"--said" && arguments.size() >= 3 && arguments[1] == L"replay") {
        const auto times = Decimal(arguments[2], 1, 1000);
        if (!times || arguments.size() != 3) return Wrong("--said replay takes TIMES, from 1 to 1000");
        return Said(SayReplay({static_cast<int>(*times), CannotJudge()}));
    }
    if (verb == L"--said" && arguments.size() >= 6 && arguments[1] == L"run") {
        const bool named = arguments.back() == L"--renamed";
        const auto count = Decimal(arguments[2], 1, kMostMessages);
        const auto parts = Decimal(arguments[4], 1, kMostMessages);
        const auto seconds = Decimal(arguments[5], 0, UINT64_MAX);
        if (!count || !seedAt(3) || !parts || !seconds || arguments.size() != (named ? 7u : 6u))
            return Wrong("--said run takes COUNT SEED PARTS SECONDS [--renamed]");
        return Said(SayRun({*count, *seedAt(3), named, static_cast<std::size_t>(*parts), CannotJudge(),
                            static_cast<long long>(*seconds)}));
    }
    if (!testing_support::AsDpiAwareAsTheProgram()) {
        std::fprintf(stderr, "message_fuzzer lacks the program's DPI awareness (tests/common/TestProgram.rc)\n");
        return 2;
    }
    const bool renamed = arguments.size() > 1 && arguments.back() == L"--renamed";
    const std::size_t given = arguments.size() - (renamed ? 1 : 0);
    if (verb == L"--pass" && given == 5) {
        const bool ofVelmora = arguments[1] == L"velmora";
        if (!ofVelmora && arguments[1] != L"byhand") return Wrong("--pass sends to velmora or byhand, not " + said(1));
        const auto from = Decimal(arguments[2], 0, kMostMessages - 1);
        const auto to = from ? Decimal(arguments[3], *from + 1, kMostMessages) : std::nullopt;
        if (!from || !to)
            return Wrong("FROM and TO are message numbers, FROM below TO, not " + said(2) + " " + said(3));
        if (!seedAt(4)) return Wrong(seedRange + said(4));
        return PassPart(ofVelmora, *from, *to, *seedAt(4), renamed);
    }
    if (verb == L"--judge" && given == 4) {
        const auto number = Decimal(arguments[1], 1, kMostMessages);
        if (!number) return Wrong("N is a death's number, from 1, not " + said(1));
        if (!seedAt(2)) return Wrong(seedRange + said(2));
        const auto parts = Decimal(arguments[3], 1, kMostMessages);
        if (!parts) return Wrong("PARTS is the number of the window by hand's pass parts, not " + said(3));
        return JudgePart(*number, *seedAt(2), static_cast<std::size_t>(*parts), renamed);
    }
    if (verb == L"--try" && arguments.size() == 3) {
        const auto number = Decimal(arguments[1], 1, 1000);
        if (!number) return Wrong("K is a try's number, from 1 to 1000, not " + said(1));
        return TryPart(*number, arguments[2]);
    }
    return Wrong("no such command");
}
