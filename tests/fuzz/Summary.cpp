#include "tests/fuzz/Summary.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "tests/e2e/Driver.h"
#include "tests/fuzz/Death.h"
#include "tests/fuzz/Report.h"

namespace fuzz {
namespace {

// The run folder's files whose names begin so, with the number that follows, in its order.
std::vector<std::pair<unsigned long long, std::string>> FilesOf(const std::string& prefix) {
    std::vector<std::pair<unsigned long long, std::string>> names;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = RunFolder().path + L"\\" + std::wstring(prefix.begin(), prefix.end()) + L"*.txt";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = e2e::Utf8(found.cFileName);
        names.emplace_back(std::strtoull(name.c_str() + prefix.size(), nullptr, 10), name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool Holds(const std::vector<std::string>& heads, const std::string& line) {
    return std::find(heads.begin(), heads.end(), line) != heads.end();
}

std::string Shortened(const std::string& text) {
    // At most 80 characters of UTF-8, cut where a character begins.
    if (text.size() <= 80) return text;
    std::size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "…";
}

}  // namespace

TSaid SayRun(const TRunSummary& run) {
    TSaid said;
    const std::string expected = e2e::Utf8(L"张三--李四");
    std::size_t deaths = 0, sent = 0, presses = 0, theirs = 0;
    std::set<std::string> wrong;
    for (const auto& [from, name] : FilesOf("velmora-")) {
        const auto file = ReadPass(name);
        if (!file) continue;
        deaths += file->pass.deaths.size();
        if (!file->done) continue;
        ++sent;
        if (!file->pass.press) continue;
        ++presses;
        if (e2e::Utf8(*file->pass.press) != expected) wrong.insert(e2e::Utf8(*file->pass.press));
    }
    for (const auto& [from, name] : FilesOf("byhand-"))
        if (const auto file = ReadPass(name)) theirs += file->pass.deaths.size();
    std::size_t judged = 0, shared = 0, unshared = 0, own = 0, look = 0, gone = 0, cannot = 0;
    for (std::size_t n = 1; n <= deaths; ++n) {
        const auto result = ReadResult("judge-" + std::to_string(n) + ".txt");
        if (!result) continue;
        ++judged;
        said.lines.insert(said.lines.end(), result->lines.begin(), result->lines.end());
        if (Holds(result->heads, "status shared"))
            ++shared;
        else if (Holds(result->heads, "status not-shared"))
            ++unshared;
        else if (Holds(result->heads, "status own"))
            ++own;
        else if (Holds(result->heads, "status look"))
            ++look;
        else
            ++cannot;
        if (Holds(result->heads, "gone")) ++gone;
    }
    // The pair line of the press each part ends with: right only where every part got that far.
    std::string press = "right";
    if (!wrong.empty()) {
        press = "WRONG";
        for (const std::string& shown : wrong)
            said.lines.push_back("a last press shows \"" + Shortened(shown) + "\", not " + expected);
    } else if (!presses) {
        press = "not made";
    } else if (sent < run.parts) {
        press =
            "right in the " + std::to_string(sent) + " of " + std::to_string(run.parts) + " parts that were sent whole";
    }
    std::string line = "seed " + std::to_string(run.seed) + (run.renamed ? " (renamed)" : "") + ": " +
                       std::to_string(run.count) + " messages in " + std::to_string(run.seconds) +
                       " s; velmora's deaths: " + std::to_string(deaths);
    if (judged != deaths) line += " (judged so far: " + std::to_string(judged) + ")";
    line += ", of which a fresh window by hand shares " + std::to_string(shared) + ", does not share " +
            std::to_string(unshared) + ", velmora's own " + std::to_string(own) + ", for a person to look at " +
            std::to_string(look);
    if (gone) {
        line += " (" + std::to_string(gone) + " did not come again and " +
                (gone == 1 ? "was judged by its place)" : "were judged by their place)");
    }
    line += "; the window by hand's deaths in its own pass: " + std::to_string(theirs) + "; last press " + press;
    said.lines.push_back(line);
    if (look) {
        said.lines.push_back(std::to_string(look) +
                             " of velmora's deaths did not come again and the window by hand never died there: they "
                             "pass, and are for a person to look at (their files are named above)");
    }
    std::string failed;
    if (run.cannot)
        failed = "it could not judge: " + *run.cannot;
    else if (sent < run.parts)
        failed = "only " + std::to_string(sent) + " of velmora's " + std::to_string(run.parts) + " parts were sent";
    else if (judged < deaths)
        failed = "only " + std::to_string(judged) + " of velmora's " + std::to_string(deaths) + " deaths were judged";
    else if (cannot)
        failed = std::to_string(cannot) + " deaths could not be judged";
    if (!failed.empty()) {
        said.lines.push_back("FAILED: " + failed);
        return said;
    }
    said.passed = !unshared && !own && press != "WRONG";
    return said;
}

// Velmora's deaths and the window by hand's, try by try: shared where the window by hand died the
// same way at the same place as Velmora did in some try.
TSaid SayReplay(const TReplaySummary& replay) {
    TSaid said;
    int tries = 0, ours = 0, theirs = 0, own = 0;
    std::set<std::string> signatures;
    std::vector<std::string> theirSignatures;
    for (int k = 1; k <= replay.times; ++k) {
        const auto result = ReadResult("try-" + std::to_string(k) + ".txt");
        if (!result || Holds(result->heads, "status cannot")) continue;
        ++tries;
        for (const std::string& head : result->heads) {
            const bool velmora = head.rfind("velmora ", 0) == 0, byHand = head.rfind("byhand ", 0) == 0;
            if (!velmora && !byHand) continue;
            const auto end = Deserialize(head.substr(velmora ? 8 : 7));
            if (!end) continue;
            if (velmora) {
                ++ours;
                own += Own(*end).has_value();
                signatures.insert(Signature(*end));
            } else {
                ++theirs;
                theirSignatures.push_back(Signature(*end));
            }
        }
    }
    const bool shared = std::any_of(theirSignatures.begin(), theirSignatures.end(),
                                    [&](const std::string& signature) { return signatures.contains(signature); });
    std::string verdict;
    bool bad = true;
    if (own) {
        verdict = "VELMORA'S OWN: " + std::to_string(own) + " of its deaths were in its own code";
    } else if (!ours) {
        verdict = "velmora survives them";
        bad = false;
    } else if (shared) {
        verdict = "shared";
        bad = false;
    } else {
        verdict = theirs ? "NOT SHARED: the window by hand died another way" : "NOT SHARED";
    }
    said.lines.push_back("replayed " + std::to_string(tries) + " times: velmora died " + std::to_string(ours) +
                         " times, the window by hand " + std::to_string(theirs) + ": " + verdict);
    if (replay.cannot || tries < replay.times) {
        said.lines.push_back(
            "FAILED: it could not judge: " +
            (replay.cannot ? *replay.cannot
                           : "only " + std::to_string(tries) + " of " + std::to_string(replay.times) + " tries ended"));
        return said;
    }
    said.passed = !bad;
    return said;
}

}  // namespace fuzz
