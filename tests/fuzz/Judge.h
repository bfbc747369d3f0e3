#pragma once
// The judge: a part of the stream sent to fresh processes of a target, starting again after each
// death; and each of Velmora's deaths replayed on fresh processes down to the fewest messages that
// do it the same way at the same place, and judged by that place: Velmora's own code fails the run
// whatever the window by hand does; a death in the system's code is shared only where the window
// by hand dies of the same messages the same way at the same place.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/Death.h"
#include "tests/fuzz/Stream.h"

namespace fuzz {

struct TDeath {
    int index;    // the message after which the check failed
    int since;    // the first message after the last check that passed
    int started;  // the first message this process got
    TEnd end;
};

// A part of a run: the messages [from, to) of the stream sent to fresh processes of the exe, and
// at the end a press, whose pair line is kept (none if the process died of it). `cannot` says why
// it could not go on, if it could not.
struct TPass {
    std::vector<TDeath> deaths;
    std::optional<std::wstring> press;
    std::optional<std::string> cannot;
};
TPass Pass(const std::wstring& exe, const std::vector<TMessage>& stream, int from, int to, const char* label,
           bool progress);

// How a fresh process of the exe ends when it is sent these messages, checked as the stream is:
// its death, or nothing if it lives. Throws TCannotJudge where it does not start.
std::optional<TEnd> EndOf(const std::wstring& exe, const std::vector<TMessage>& messages);

enum class TStatus { Shared, NotShared, Own, Look };

// How a fresh process of the exe ends when sent these messages of the stream: its death, or
// nothing if it lives.
using TTry = std::function<std::optional<TEnd>(const std::wstring& exe, const std::vector<int>& indices)>;

// The window by hand, written plainly, can die of one of Velmora's messages another way first (of
// a fault Velmora's layer refuses), and so never reach what kills Velmora. The message that death
// starts at (the last of the shortest beginning of the messages it dies of that way) is taken out,
// where Velmora still dies of the rest the same way (once in two tries), and the window by hand is asked again:
// three fresh ones, as before. At most three such messages are taken out. A death that did not come
// again on a fresh Velmora is judged by its place: there `velmora` is empty and is not asked.
struct TUnmasked {
    std::vector<int> culprits;  // what is left
    std::vector<int> taken;     // the messages taken out, in the order they were
    bool same = false;          // a window by hand died of what is left the same way as velmora
    std::optional<TEnd> other;  // else its first other death of it, if it died
};
TUnmasked Unmask(const TTry& end, const std::wstring& velmora, const std::wstring& byHand,
                 const std::vector<int>& culprits, const TEnd& like, const TEnd& other);

// A death of Velmora's, judged: the fewest messages of the stream found to do it again (none if it
// does not come again on a fresh process), and what follows.
struct TVerdict {
    TStatus status = TStatus::Look;
    std::vector<int> culprits;
    int tries = 0;    // the fresh processes its whole history was sent to, where it did not come again
    std::string how;  // what the window by hand made of it, or why it is Velmora's own
    // What the death's file holds, where that is not the culprits: its process's whole history, as
    // the culprits did not kill two fresh processes in a row once more.
    std::vector<int> saved;
};
// `theirDeaths` gives the window by hand's deaths in its own pass, by whose places a death that does not
// come again may be shared; it is asked only then (its pass may still be running). Throws
// TCannotJudge where a target does not start, or where `theirs` cannot be had.
using TTheirDeaths = std::function<std::vector<TDeath>()>;
TVerdict Judge(const std::wstring& velmora, const std::wstring& byHand, const std::vector<TMessage>& stream,
               const TDeath& death, const TTheirDeaths& theirDeaths, bool progress);
// A printed replay replays: the culprits, which the death's file will hold, are sent to two more
// fresh processes; where either lives or dies another way, the file holds the whole history instead.
// A death that did not come again holds its history already.
void ConfirmReplay(const std::wstring& velmora, const std::vector<TMessage>& stream, const TDeath& death,
                   TVerdict& verdict);

}  // namespace fuzz
