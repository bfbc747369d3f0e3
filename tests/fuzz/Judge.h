#pragma once
// The judge: the stream sent to fresh processes of a target, starting again after each death, and
// each of Velmora's deaths replayed on fresh processes down to the fewest messages that do it, and
// those sent to fresh windows by hand: whatever the window by hand survives, Velmora must survive.

#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/Stream.h"

namespace fuzz {

struct TDeath {
    int index;    // the message after which the check failed
    int since;    // the first message after the last check that passed
    int started;  // the first message this process got
    std::string what;
};

// Sends the stream to fresh processes of the exe, starting again after each death; at the end a
// press, whose pair line goes to lastPress where given.
std::vector<TDeath> Run(const std::wstring& exe, const std::vector<TMessage>& stream, const char* label,
                        std::wstring* lastPress);

// How a fresh process of the exe ends when it is sent these messages, checked as the stream is:
// what its death was, or nothing if it lives.
std::optional<std::string> EndOf(const std::wstring& exe, const std::vector<TMessage>& messages);

// A death of Velmora's, judged: the fewest messages of the stream found to do it (none if it does
// not come again on a fresh process), and how the window by hand takes them: "dies of it too",
// "is left with a corrupt heap by it", or nullptr when it survives them.
struct TVerdict {
    std::vector<int> culprits;
    const char* shared = nullptr;
};
TVerdict Judge(const std::wstring& velmora, const std::wstring& byHand, const std::vector<TMessage>& stream,
               const TDeath& death);

}  // namespace fuzz
