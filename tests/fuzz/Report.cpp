#include "tests/fuzz/Report.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "tests/e2e/Driver.h"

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

namespace {

// The folder for the deaths' files, as the Linux side names it (to print) and as Windows opens it:
// VELMORA_FUZZ_DEATHS, or fuzz-deaths in the working folder.
struct TFolder {
    std::string shown;
    std::wstring path;
};

TFolder DeathsFolder() {
    if (const wchar_t* named = _wgetenv(L"VELMORA_FUZZ_DEATHS"); named && *named)
        return {e2e::Utf8(named), testing_support::WindowsPath(std::wstring(named))};
    wchar_t here[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, here);
    std::wstring folder = std::wstring(here, length < MAX_PATH ? length : 0) + L"\\fuzz-deaths";
    std::wstring shown = folder;
    if (shown.rfind(L"Z:\\", 0) == 0) {  // Wine's view of the Unix root
        shown.erase(0, 2);
        for (wchar_t& c : shown)
            if (c == L'\\') c = L'/';
    }
    return {e2e::Utf8(shown), folder};
}

std::string Messages(const std::vector<int>& culprits, const std::vector<TMessage>& stream) {
    if (culprits.size() > 8)
        return std::to_string(culprits.size()) + " messages from #" + std::to_string(culprits.front()) + " to #" +
               std::to_string(culprits.back()) + " together";
    std::string messages;
    for (std::size_t i = 0; i < culprits.size(); ++i)
        messages += (i ? "; then " : "") + Describe(stream[static_cast<std::size_t>(culprits[i])], culprits[i]);
    return messages;
}

// Writes the messages to the folder; the name it is shown by, or nothing if it could not be written.
std::string Save(const std::string& title, const std::vector<int>& indices, const std::vector<TMessage>& stream,
                 const TRunInfo& run, std::size_t number) {
    const TFolder folder = DeathsFolder();
    CreateDirectoryW(folder.path.c_str(), nullptr);
    const std::string name = "seed" + std::to_string(run.seed) + (run.renamed ? "-renamed" : "") + "-death" +
                             std::to_string(number) + ".txt";
    const std::wstring path = folder.path + L"\\" + std::wstring(name.begin(), name.end());
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return {};
    std::fprintf(file, "# %s\n", title.c_str());
    if (run.renamed) std::fputs("renamed\n", file);
    for (int index : indices) std::fprintf(file, "%s\n", Line(stream[static_cast<std::size_t>(index)], index).c_str());
    const bool written = std::fclose(file) == 0;
    return written ? folder.shown + "/" + name : std::string();
}

}  // namespace

void SayVerdict(const TDeath& death, const TVerdict& verdict, const std::vector<TMessage>& stream, const TRunInfo& run,
                std::size_t number) {
    char seed[64];
    std::snprintf(seed, sizeof seed, "seed %llu%s", static_cast<unsigned long long>(run.seed),
                  run.renamed ? " (renamed)" : "");
    std::string line, file;
    if (verdict.culprits.empty()) {
        std::vector<int> history;
        for (int i = death.started; i <= death.index; ++i) history.push_back(i);
        line = "velmora " + death.what + " after #" + std::to_string(death.index) +
               ": does not come again on a fresh process";
        file = Save(line + "; " + seed + ": the " + std::to_string(history.size()) + " messages its process had had",
                    history, stream, run, number);
    } else {
        line = "velmora " + death.what + ": " + Messages(verdict.culprits, stream) + "; a fresh window by hand " +
               (verdict.shared ? verdict.shared : "survives it: NOT SHARED");
        file = Save(line + "; " + seed, verdict.culprits, stream, run, number);
    }
    Say("%s", line.c_str());
    if (!file.empty())
        Say("replay it: tools/fuzz --replay %s", file.c_str());
    else
        Say("its messages could not be written to a file");
}

}  // namespace fuzz
