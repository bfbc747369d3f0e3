#include "tests/fuzz/Report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace fuzz {

void Say(const char* format, ...) {
    std::fputs("fuzz: ", stdout);
    va_list arguments{};
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void SayVerdict(const TDeath& death, const TVerdict& verdict, const std::vector<TMessage>& stream) {
    const std::vector<int>& culprits = verdict.culprits;
    if (culprits.empty()) {
        Say("velmora %s after #%d: does not come again on a fresh process", death.what.c_str(), death.index);
        return;
    }
    std::string messages;
    if (culprits.size() <= 8) {
        for (std::size_t i = 0; i < culprits.size(); ++i)
            messages += (i ? "; then " : "") + Describe(stream[static_cast<std::size_t>(culprits[i])], culprits[i]);
    } else {
        messages = std::to_string(culprits.size()) + " messages from #" + std::to_string(culprits.front()) + " to #" +
                   std::to_string(culprits.back()) + " together";
    }
    Say("velmora %s: %s; a fresh window by hand %s", death.what.c_str(), messages.c_str(),
        verdict.shared ? verdict.shared : "survives it: NOT SHARED");
}

}  // namespace fuzz
