#include "tests/fuzz/Judge.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "tests/e2e/Driver.h"
#include "tests/fuzz/Report.h"
#include "tests/fuzz/Targets.h"

namespace fuzz {
namespace {

constexpr int kCheckEvery = 8;
constexpr DWORD kProgressEvery = 5000;  // ms between progress lines
constexpr int kHistoryTries = 3;
// A death in the system's code that three fresh processes did not repeat and the window by hand
// never had: its history goes to this many more, and then to as many windows by hand.
constexpr int kHarderTries = 5;
// Messages that kill velmora and spared three windows by hand go to this many more of each: a
// death that takes its moment too (a paint of a broken field between two messages, say) strikes
// either program only now and then, and under load the more seldom. Velmora must die of them at
// least kSureOf times in kCloserTries for a death not shared to fail the run.
constexpr int kCloserTries = 10;
constexpr int kSureOf = 8;
// Before such a death fails the run, the window by hand gets this many more: a death that takes its
// moment can strike it one time in ten (seed 3's gdi32 death after a posted WM_PRINTCLIENT: once
// in 13, 3 in 13, and in one busy run never in 13 while velmora died 8 times in 10).
constexpr int kTheirLastTries = 20;
// Delta debugging a death that takes its moment can take hundreds of fresh processes, and on a
// busy machine longer than a part may run: after this many it keeps the smallest set found so far,
// which still does the death twice in a row. A count, not a time, so that a seed judges the same
// on any machine.
constexpr int kMinimalTries = 160;
constexpr int kUnmaskRounds = 3;

}  // namespace

TPass Pass(const std::wstring& exe, const std::vector<TMessage>& stream, int from, int to, const char* label,
           bool progress) {
    TPass pass;
    int since = from, started = from;
    const DWORD start = GetTickCount();
    DWORD said = start;
    try {
        auto target = std::make_unique<TTarget>(exe);
        for (int i = from; i < to; ++i) {
            target->Send(stream[static_cast<std::size_t>(i)]);
            if (progress && GetTickCount() - said >= kProgressEvery) {
                said = GetTickCount();
                const double perMessage = (said - start) / 1000.0 / (i - from + 1);
                Say("%s: %d of %d messages sent, deaths so far: %zu, about %.0f s left of this pass", label,
                    i - from + 1, to - from, pass.deaths.size(), perMessage * (to - i - 1));
            }
            if ((i + 1) % kCheckEvery && i + 1 != to) continue;
            if (auto end = target->Death()) {
                pass.deaths.push_back({i, since, started, *end});
                Say("%s: %s after message #%d", label, Describe(*end).c_str(), i);
                // The dead one ends first: what it still reports is no part of the next one's start.
                target.reset();
                target = std::make_unique<TTarget>(exe);
                started = i + 1;
            }
            since = i + 1;
        }
        // The press is the last check. A death it brings is one the stream left behind (a field
        // broken by it faults as the name is set), judged as any other; what that press showed is
        // not the program's answer, and is not kept.
        const std::wstring pressed = target->Press();
        if (auto end = target->Death()) {
            pass.deaths.push_back({to - 1, std::min(since, to - 1), started, *end});
            Say("%s: %s after the press that followed message #%d", label, Describe(*end).c_str(), to - 1);
        } else {
            pass.press = pressed;
        }
    } catch (const TCannotJudge& cannot) {
        pass.cannot = cannot.why;
    }
    return pass;
}

std::optional<TEnd> EndOf(const std::wstring& exe, const std::vector<TMessage>& messages) {
    TTarget target(exe);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        target.Send(messages[i]);
        if ((i + 1) % kCheckEvery == 0)
            if (auto death = target.Death()) return death;
    }
    return target.Death();
}

namespace {

// A replay takes a fresh process per try, hundreds for a death that takes many messages: every few
// seconds the fuzzer says how far it is.
struct TReplayProgress {
    DWORD said = 0;
    int tries = 0;
    bool on = true;
} replays;

std::optional<TEnd> EndWith(const std::wstring& exe, const std::vector<TMessage>& stream,
                            const std::vector<int>& indices) {
    ++replays.tries;
    if (replays.on && GetTickCount() - replays.said >= kProgressEvery) {
        replays.said = GetTickCount();
        Say("replaying: %d fresh processes tried so far, this one with %zu messages", replays.tries, indices.size());
    }
    std::vector<TMessage> messages;
    messages.reserve(indices.size());
    for (int index : indices) messages.push_back(stream[static_cast<std::size_t>(index)]);
    return EndOf(exe, messages);
}

// Whether these messages of the stream kill a fresh process of the exe the same way at the same
// place as `like`: a different death is another fault, not this one come again.
bool Kills(const std::wstring& exe, const std::vector<TMessage>& stream, const std::vector<int>& indices,
           const TEnd& like) {
    const auto end = EndWith(exe, stream, indices);
    return end && Signature(*end) == Signature(like);
}

std::vector<int> Span(int from, int to) {
    std::vector<int> indices;
    for (int i = from; i <= to; ++i) indices.push_back(i);
    return indices;
}

// The fewest messages of the stream found to do the death again: one message since the last good
// check, alone (newest first); else the shortest tail of the process's own history that still
// does, and within it the message where it starts together with one since the last good check.
// Empty if the death does not come again, its whole history sent to `tries` fresh processes.
std::vector<int> Culprits(const std::wstring& exe, const std::vector<TMessage>& stream, const TDeath& death,
                          int tries) {
    const TEnd& like = death.end;
    for (int i = death.index; i >= death.since; --i)
        if (Kills(exe, stream, {i}, like)) return {i};
    // Its whole history, on fresh processes, a few times: a death that takes a certain state may
    // take a certain moment too.
    const std::vector<int> history = Span(death.started, death.index);
    bool again = false;
    for (int attempt = 0; attempt < tries && !again; ++attempt) again = Kills(exe, stream, history, like);
    if (!again) return {};
    int low = death.started, high = death.since;  // [low, index] kills; find the latest start that does
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (Kills(exe, stream, Span(middle, death.index), like))
            low = middle;
        else
            high = middle - 1;
    }
    for (int i = death.index; i >= death.since; --i)
        if (i != low && Kills(exe, stream, {low, i}, like)) return {low, i};
    return Span(low, death.index);
}

// The span reduced to a set of its messages that still does it, twice in a row, from which no one
// chunk can be left out (delta debugging). A long span can hide the few messages that do it, and
// between them others that happen to spare the window by hand: it is judged on these. Twice: a
// death that takes its moment too (a caret's blink into a broken field, say) would otherwise leave
// a set that does it only now and then.
std::vector<int> Minimal(const std::wstring& exe, const std::vector<TMessage>& stream, std::vector<int> indices,
                         const TEnd& like) {
    int tries = 0;
    auto kills = [&](const std::vector<int>& some) {
        tries += 2;
        return Kills(exe, stream, some, like) && Kills(exe, stream, some, like);
    };
    std::size_t parts = 2;
    while (indices.size() >= 2 && tries < kMinimalTries) {
        const std::size_t chunk = (indices.size() + parts - 1) / parts;
        bool reduced = false;
        for (std::size_t start = 0; start < indices.size() && !reduced && tries < kMinimalTries; start += chunk) {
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
        if (parts >= indices.size() || tries >= kMinimalTries) break;
        parts = std::min(indices.size(), parts * 2);
    }
    return indices;
}

// How these messages end a fresh window by hand run with Wine's heap checks on as well: a hint for
// the person reading a death it does not share, never an excuse (a corrupt heap is no death at the
// same place). A new process writes Wine's reports to the standard error it inherits, ours.
bool LeavesHeapCorrupt(const std::wstring& exe, const std::vector<TMessage>& stream, const std::vector<int>& indices) {
    const e2e::TWineReports reports;
    std::wstring channels = WineChannels();
    channels += L",warn+heap";
    SetTargetChannels(channels.c_str());
    static_cast<void>(EndWith(exe, stream, indices));
    SetTargetChannels(nullptr);
    return reports.Text().find(":warn:heap:") != std::string::npos;
}

// The first of the window by hand's ends, out of three fresh ones sent the messages, that is the
// same as velmora's; else its first other end, so that the report can say how it differed.
struct TTheirs {
    bool same = false;
    std::optional<TEnd> other;
};
TTheirs TheirEndBy(const TTry& tryOn, const std::wstring& byHand, const std::vector<int>& messages, const TEnd& like) {
    TTheirs theirs;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto end = tryOn(byHand, messages);
        if (end && Signature(*end) == Signature(like)) {
            theirs.same = true;
            return theirs;
        }
        if (end && !theirs.other) theirs.other = end;
    }
    return theirs;
}
// Tries on fresh processes of the stream's messages, as Unmask and TheirEndBy take them.
TTry TriesOf(const std::vector<TMessage>& stream) {
    return [&stream](const std::wstring& exe, const std::vector<int>& some) { return EndWith(exe, stream, some); };
}
TTheirs TheirEnd(const std::wstring& byHand, const std::vector<TMessage>& stream, const std::vector<int>& messages,
                 const TEnd& like) {
    return TheirEndBy(TriesOf(stream), byHand, messages, like);
}

std::string Differently(const TTheirs& theirs) {
    return theirs.other ? "dies of them another way (" + Describe(*theirs.other) + ")" : std::string("survives them");
}

std::string Numbers(const std::vector<int>& indices) {
    std::string text;
    for (std::size_t i = 0; i < indices.size(); ++i)
        text += (i == 0 ? "#" : i + 1 == indices.size() ? " and #" : ", #") + std::to_string(indices[i]);
    return text;
}

}  // namespace

TUnmasked Unmask(const TTry& end, const std::wstring& velmora, const std::wstring& byHand,
                 const std::vector<int>& culprits, const TEnd& like, const TEnd& other) {
    TUnmasked unmasked{culprits, {}, false, other};
    const auto kills = [&](const std::vector<int>& some) {
        const auto ended = end(velmora, some);
        return ended && Signature(*ended) == Signature(like);
    };
    for (int round = 0; round < kUnmaskRounds && unmasked.other && unmasked.culprits.size() > 1; ++round) {
        const std::string theirs = Signature(*unmasked.other);
        const std::vector<int>& now = unmasked.culprits;
        // The shortest beginning of them it dies of that way, by its length: at most all of them.
        std::size_t low = 1, high = now.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            const auto ended =
                end(byHand, std::vector<int>(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(middle)));
            if (ended && Signature(*ended) == theirs)
                high = middle;
            else
                low = middle + 1;
        }
        std::vector<int> rest = now;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(low - 1));
        // A message Velmora's death needs stays, and with it the window by hand's other death. One
        // death the same way without it shows it is not needed (the closer tries that follow count
        // how often velmora dies of what is left).
        if (!velmora.empty() && !kills(rest) && !kills(rest)) break;
        unmasked.taken.push_back(now[low - 1]);
        unmasked.culprits = std::move(rest);
        const TTheirs hand = TheirEndBy(end, byHand, unmasked.culprits, like);
        unmasked.same = hand.same;
        unmasked.other = hand.other;
        if (hand.same) break;
    }
    return unmasked;
}

namespace {

// Unmask in the judge: the messages and the window by hand's answer become what is left of them,
// and the text says what was taken out, for any verdict that follows.
std::string Unmasked(const std::vector<TMessage>& stream, const std::wstring& velmora, const std::wstring& byHand,
                     std::vector<int>& messages, const TEnd& like, TTheirs& hand) {
    if (hand.same || !hand.other) return {};
    const TUnmasked unmasked = Unmask(TriesOf(stream), velmora, byHand, messages, like, *hand.other);
    if (unmasked.taken.empty()) return {};
    std::string without =
        ", without " + Numbers(unmasked.taken) + ", of which it died another way first (" + Describe(*hand.other) + ")";
    messages = unmasked.culprits;
    hand.same = unmasked.same;
    hand.other = unmasked.other;
    return without;
}

}  // namespace

TVerdict Judge(const std::wstring& velmora, const std::wstring& byHand, const std::vector<TMessage>& stream,
               const TDeath& death, const TTheirDeaths& theirDeaths, bool progress) {
    replays = {GetTickCount(), 0, progress};
    TVerdict verdict;
    const auto own = Own(death.end);
    // A hang's every try waits over half a minute: it keeps the tail it was found by.
    const bool reducible = death.end.kind != TKind::Hang;
    verdict.culprits = Culprits(velmora, stream, death, kHistoryTries);
    verdict.tries = kHistoryTries;
    if (verdict.culprits.empty() && !own) {
        // A death that does not come again is judged by its place. The window by hand's own pass may
        // have died the same way at the same place: shared, as luck spared neither.
        const std::string signature = Signature(death.end);
        const std::vector<TDeath> theirs = theirDeaths();
        const auto same = std::find_if(theirs.begin(), theirs.end(),
                                       [&](const TDeath& their) { return Signature(their.end) == signature; });
        if (same != theirs.end()) {
            verdict.status = TStatus::Shared;
            verdict.how = "the window by hand died the same way in its own pass, after #" + std::to_string(same->index);
            return verdict;
        }
        // Else it is tried harder, on both programs.
        verdict.culprits = Culprits(velmora, stream, death, kHarderTries);
        verdict.tries += kHarderTries;
        if (verdict.culprits.empty()) {
            std::vector<int> history = Span(death.started, death.index);
            TTheirs hand = TheirEnd(byHand, stream, history, death.end);
            const std::string without = Unmasked(stream, L"", byHand, history, death.end, hand);
            if (hand.same) {
                verdict.status = TStatus::Shared;
                verdict.how = "a fresh window by hand sent its whole history dies the same way" + without;
            } else {
                verdict.status = TStatus::Look;
                verdict.how = "the window by hand never died there (sent its whole history, it " + Differently(hand) +
                              without + "): for a person to look at";
            }
            return verdict;
        }
    }
    if (own) {
        // Velmora's own code: a failure whatever the window by hand does. The fewest messages that do
        // it are still found, for the person who mends it.
        if (verdict.culprits.size() > 2 && reducible)
            verdict.culprits = Minimal(velmora, stream, verdict.culprits, death.end);
        verdict.status = TStatus::Own;
        verdict.how = "VELMORA'S OWN: " + *own;
        return verdict;
    }
    TTheirs hand = TheirEnd(byHand, stream, verdict.culprits, death.end);
    if (!hand.same && verdict.culprits.size() > 2 && reducible) {
        verdict.culprits = Minimal(velmora, stream, verdict.culprits, death.end);
        hand = TheirEnd(byHand, stream, verdict.culprits, death.end);
    }
    const std::string without = Unmasked(stream, velmora, byHand, verdict.culprits, death.end, hand);
    if (hand.same) {
        verdict.status = TStatus::Shared;
        verdict.how = "a fresh window by hand dies of them the same way" + without;
        return verdict;
    }
    // No verdict by luck: both programs are tried closer, and the window by hand is held to it
    // only where velmora dies of the messages nearly every time.
    int ours = 0, theirs = 0, theirTries = 3;
    const auto tryTheirs = [&] {
        ++theirTries;
        const auto end = EndWith(byHand, stream, verdict.culprits);
        if (end && Signature(*end) == Signature(death.end))
            ++theirs;
        else if (end && !hand.other)
            hand.other = end;
    };
    for (int attempt = 0; attempt < kCloserTries; ++attempt) {
        ours += Kills(velmora, stream, verdict.culprits, death.end);
        tryTheirs();
    }
    if (!theirs && ours >= kSureOf)
        for (int attempt = 0; attempt < kTheirLastTries && !theirs; ++attempt) tryTheirs();
    const std::string counts = "velmora dies of them " + std::to_string(ours) + " times in " +
                               std::to_string(kCloserTries) + ", a fresh window by hand ";
    const std::string tried = " in " + std::to_string(theirTries);
    if (theirs) {
        verdict.status = TStatus::Shared;
        verdict.how = counts + std::to_string(theirs) + " times" + tried + " the same way" + without;
        return verdict;
    }
    if (ours < kSureOf) {
        verdict.status = TStatus::Look;
        verdict.how = counts + "never" + tried + " (it " + Differently(hand) + without +
                      "): too seldom to tell, for a person to look at";
        return verdict;
    }
    verdict.status = TStatus::NotShared;
    verdict.how = counts + "never" + tried + " (it " + Differently(hand) + without + ")";
    if (LeavesHeapCorrupt(byHand, stream, verdict.culprits)) verdict.how += ", though they leave its heap corrupt";
    verdict.how += ": NOT SHARED";
    return verdict;
}

void ConfirmReplay(const std::wstring& velmora, const std::vector<TMessage>& stream, const TDeath& death,
                   TVerdict& verdict) {
    if (verdict.culprits.empty()) return;
    if (Kills(velmora, stream, verdict.culprits, death.end) && Kills(velmora, stream, verdict.culprits, death.end))
        return;
    verdict.saved = Span(death.started, death.index);
}

}  // namespace fuzz
