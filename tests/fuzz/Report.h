#pragma once
// The report: the fuzzer's own lines, each beginning with "fuzz: ", so that tools/fuzz can show
// them as they come and leave Wine's reports (a crash dump for each death) in its log; a file for
// each death, with its messages in the form a replay reads; and the files through which the parts
// of a run hand each other what they found (tools/fuzz-parts reads them too).

#include <cstddef>
#include <cstdint>
#include <optional>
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

// A folder of the Linux side as a person reads it (to print) and as Windows opens it.
struct TFolder {
    std::string shown;
    std::wstring path;
};
// The run's parts' files: VELMORA_FUZZ_RUN, or fuzz-run in the working folder.
TFolder RunFolder();

// What a pass part found (velmora-K.txt, byhand-K.txt): its deaths, the pair line of its last
// press, or why it could not judge. Written once the part has ended, read by the judge parts.
struct TPassFile {
    TPass pass;
    bool done = false;
};
bool WritePass(const std::string& name, const std::string& title, const TPass& pass);
std::optional<TPassFile> ReadPass(const std::string& name);

// A judged death's lines to say (its part writes them to judge-N.txt, after its status: shared,
// not-shared, own, look, or cannot, where a target did not start). The death's own file is
// written to the deaths' folder, its messages in the form a replay reads; the second line names it.
std::vector<std::string> VerdictLines(const TDeath& death, const TVerdict& verdict, const std::vector<TMessage>& stream,
                                      const TRunInfo& run, std::size_t number);
// A part's result: its head lines as they are, then each line to say after "say ".
bool WriteResult(const std::string& name, const std::vector<std::string>& heads, const std::vector<std::string>& lines);
struct TResult {
    std::vector<std::string> heads, lines;
};
std::optional<TResult> ReadResult(const std::string& name);

// A death's file, as VerdictLines writes it: comments (#), the death it holds ("# end ..."),
// "renamed", and a message a line.
struct TReplayFile {
    bool renamed = false;
    std::optional<TEnd> end;
    std::vector<TMessage> messages;
};
std::optional<TReplayFile> ReadReplayFile(const std::wstring& path, const std::string& shown, std::string& why);

}  // namespace fuzz
