#include "tests/fuzz/Judge.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "tests/e2e/Driver.h"
#include "tests/fuzz/Report.h"
#include "tests/fuzz/Targets.h"

using e2e::TWineReports;

namespace fuzz {
namespace {

constexpr int kCheckEvery = 8;
constexpr DWORD kProgressEvery = 5000;  // ms between progress lines
constexpr int kHistoryTries = 3;

}  // namespace

// Sends the stream to fresh processes of the exe, starting again after each death.
std::vector<TDeath> Run(const std::wstring& exe, const std::vector<TMessage>& stream, const char* label,
                        std::wstring* lastPress) {
    std::vector<TDeath> deaths;
    auto target = std::make_unique<TTarget>(exe);
    int since = 0, started = 0;
    const int count = static_cast<int>(stream.size());
    const DWORD start = GetTickCount();
    DWORD said = start;
    for (int i = 0; i < count; ++i) {
        if (!target->Started()) {
            Say("%s: did not start", label);
            deaths.push_back({i, i, i, "did not start"});
            return deaths;
        }
        target->Send(stream[static_cast<std::size_t>(i)]);
        if (GetTickCount() - said >= kProgressEvery) {
            said = GetTickCount();
            const double perMessage = (said - start) / 1000.0 / (i + 1);
            Say("%s: %d of %d messages sent, deaths so far: %zu, about %.0f s left of this pass", label, i + 1, count,
                deaths.size(), perMessage * (count - i - 1));
        }
        if ((i + 1) % kCheckEvery && i + 1 != count) continue;
        if (const auto death = target->Death()) {
            deaths.push_back({i, since, started, *death});
            Say("%s: %s after message #%d", label, death->c_str(), i);
            // The dead one ends first: what it still reports is no part of the next one's start.
            target.reset();
            target = std::make_unique<TTarget>(exe);
            started = i + 1;
        }
        since = i + 1;
    }
    if (lastPress) *lastPress = target->Started() ? target->Press() : L"<not started>";
    return deaths;
}

std::optional<std::string> EndOf(const std::wstring& exe, const std::vector<TMessage>& messages) {
    TTarget target(exe);
    if (!target.Started()) return std::string("did not start");
    for (std::size_t i = 0; i < messages.size(); ++i) {
        target.Send(messages[i]);
        if ((i + 1) % kCheckEvery == 0)
            if (auto death = target.Death()) return death;
    }
    return target.Death();
}

namespace {

// Whether these messages of the stream, in order, kill a fresh process of the exe.
// A replay takes a fresh process per try, hundreds for a death that takes many messages: every few
// seconds the fuzzer says how far it is.
struct TReplayProgress {
    DWORD said = 0;
    int tries = 0;
} replays;

bool Kills(const std::wstring& exe, const std::vector<TMessage>& stream, const std::vector<int>& indices) {
    ++replays.tries;
    if (GetTickCount() - replays.said >= kProgressEvery) {
        replays.said = GetTickCount();
        Say("replaying: %d fresh processes tried so far, this one with %zu messages", replays.tries, indices.size());
    }
    std::vector<TMessage> messages;
    messages.reserve(indices.size());
    for (int index : indices) messages.push_back(stream[static_cast<std::size_t>(index)]);
    return EndOf(exe, messages).has_value();
}

// How these messages end a fresh process of the exe run with the system's heap checks: it dies,
// or is left with a heap the system finds corrupt, or neither (nullptr). A write past a block
// kills only when something later trips over what it broke, which is a matter of what else the
// program allocates: Wine checks each block it frees and reports a broken one on the warn channel
// of its heap. A new process writes Wine's reports to the standard error it inherits, ours, which
// tools/wine-exec sends to the file it names in the environment.
const char* HeapCheckedEnd(const std::wstring& exe, const std::vector<TMessage>& stream,
                           const std::vector<int>& indices) {
    const TWineReports reports;
    wchar_t channels[256];
    const DWORD had = GetEnvironmentVariableW(L"WINEDEBUG", channels, 256);
    SetEnvironmentVariableW(L"WINEDEBUG", L"-all,err+seh,warn+heap");  // read by the new process as it starts
    const bool killed = Kills(exe, stream, indices);
    SetEnvironmentVariableW(L"WINEDEBUG", had && had < 256 ? channels : nullptr);
    if (killed) return "dies of it too";
    return reports.Text().find(":warn:heap:") != std::string::npos ? "is left with a corrupt heap by it" : nullptr;
}

std::vector<int> Span(int from, int to) {
    std::vector<int> indices;
    for (int i = from; i <= to; ++i) indices.push_back(i);
    return indices;
}

// The fewest messages of the stream found to kill a fresh process: one message since the last good
// check, alone (newest first); else the shortest tail of the process's own history that still
// does, and within it the message where it starts together with one since the last good check.
// Empty if the death does not come again, its whole history sent to three fresh processes.
std::vector<int> Culprits(const std::wstring& exe, const std::vector<TMessage>& stream, const TDeath& death) {
    for (int i = death.index; i >= death.since; --i)
        if (Kills(exe, stream, {i})) return {i};
    // Its whole history, on fresh processes, a few times: a death that takes a certain state may
    // take a certain moment too.
    const std::vector<int> history = Span(death.started, death.index);
    bool again = false;
    for (int attempt = 0; attempt < kHistoryTries && !again; ++attempt) again = Kills(exe, stream, history);
    if (!again) return {};
    int low = death.started, high = death.since;  // [low, index] kills; find the latest start that does
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (Kills(exe, stream, Span(middle, death.index)))
            low = middle;
        else
            high = middle - 1;
    }
    for (int i = death.index; i >= death.since; --i)
        if (i != low && Kills(exe, stream, {low, i})) return {low, i};
    return Span(low, death.index);
}

// The span reduced to a set of its messages that still kills a fresh process, twice in a row, from
// which no one chunk can be left out (delta debugging). A long span can hide the few messages that
// do it, and between them others that happen to spare the window by hand: it is judged on these.
std::vector<int> Minimal(const std::wstring& exe, const std::vector<TMessage>& stream, std::vector<int> indices) {
    auto kills = [&](const std::vector<int>& some) { return Kills(exe, stream, some) && Kills(exe, stream, some); };
    std::size_t parts = 2;
    while (indices.size() >= 2) {
        const std::size_t chunk = (indices.size() + parts - 1) / parts;
        bool reduced = false;
        for (std::size_t start = 0; start < indices.size() && !reduced; start += chunk) {
            std::vector<int> rest(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(start));
            rest.insert(rest.end(),
                        indices.begin() + static_cast<std::ptrdiff_t>(std::min(indices.size(), start + chunk)),
                        indices.end());
            if (kills(rest)) {
                indices = std::move(rest);
                parts = std::max<std::size_t>(parts - 1, 2);
                reduced = true;
            }
        }
        if (reduced) continue;
        if (parts >= indices.size()) break;
        parts = std::min(indices.size(), parts * 2);
    }
    return indices;
}

}  // namespace

TVerdict Judge(const std::wstring& velmora, const std::wstring& byHand, const std::vector<TMessage>& stream,
               const TDeath& death) {
    replays = {GetTickCount(), 0};
    TVerdict verdict{Culprits(velmora, stream, death)};
    if (verdict.culprits.empty()) return verdict;
    // A hang is a matter of time (no answer within the budget): the window by hand shares a death
    // if any of three fresh ones dies of the same messages.
    auto sharedBy = [&](const std::vector<int>& messages) {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (Kills(byHand, stream, messages)) return true;
        return false;
    };
    if (sharedBy(verdict.culprits)) {
        verdict.shared = "dies of it too";
        return verdict;
    }
    if (verdict.culprits.size() > 2) {
        verdict.culprits = Minimal(velmora, stream, verdict.culprits);
        if (sharedBy(verdict.culprits)) {
            verdict.shared = "dies of it too";
            return verdict;
        }
    }
    // A corrupt heap kills when something trips over the broken block, a matter of what is
    // allocated next: it shares a death too if the fewest messages that kill ours leave its heap
    // corrupt (judged on those alone, as a long span may break its heap some other way).
    verdict.shared = HeapCheckedEnd(byHand, stream, verdict.culprits);
    return verdict;
}

}  // namespace fuzz
