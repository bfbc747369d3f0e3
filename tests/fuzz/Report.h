#pragma once
// The report: the fuzzer's own lines, each beginning with "fuzz: ", so that tools/fuzz can show
// them as they come and leave Wine's reports (a crash dump for each death) in its log; and a file
// for each death, with its messages in the form a replay reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/Judge.h"
#include "tests/fuzz/Stream.h"

namespace fuzz {

void Say(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

// The stream a run sent: its seed, and whether to a renamed copy of the exe.
struct TRunInfo {
    std::uint64_t seed;
    bool renamed;
};

// A judged death: what it was, the messages that do it and what the window by hand makes of them,
// and the file that holds those messages (or, for one that did not come again, every message its
// process had had), with the command that replays them.
void SayVerdict(const TDeath& death, const TVerdict& verdict, const std::vector<TMessage>& stream, const TRunInfo& run,
                std::size_t number);

}  // namespace fuzz
