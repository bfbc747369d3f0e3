#pragma once
// The report: the fuzzer's own lines, each beginning with "fuzz: ", so that tools/fuzz can show
// them as they come and leave Wine's reports (a crash dump for each death) in its log.

#include <vector>

#include "tests/fuzz/Judge.h"
#include "tests/fuzz/Stream.h"

namespace fuzz {

void Say(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

// A judged death: what it was, the messages that do it and what the window by hand makes of them.
void SayVerdict(const TDeath& death, const TVerdict& verdict, const std::vector<TMessage>& stream);

}  // namespace fuzz
