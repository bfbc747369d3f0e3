#pragma once
// The verdict of a whole run or replay, from the files its parts wrote (Report.h): every death
// judged, in the order of the stream, the summary line, and whether the run passed. The rules are
// the judge's own (Death.h's signatures and whose a death is); tools/fuzz-parts only prints what
// this says and exits with its status.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

struct TRunSummary {
    unsigned long long count = 0;  // the messages sent
    std::uint64_t seed = 0;
    bool renamed = false;
    std::size_t parts = 0;              // velmora's pass parts
    std::optional<std::string> cannot;  // why the run could not judge, where a part said or died of it
    long long seconds = 0;
};
struct TReplaySummary {
    int times = 0;
    std::optional<std::string> cannot;
};

// The lines to print, without "fuzz: ", and whether the run passed.
struct TSaid {
    std::vector<std::string> lines;
    bool passed = false;
};
TSaid SayRun(const TRunSummary& run);
TSaid SayReplay(const TReplaySummary& replay);

}  // namespace fuzz
