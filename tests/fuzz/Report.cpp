#include "tests/fuzz/Report.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>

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

// A folder named in the environment, or NAME in the working folder.
TFolder Folder(const wchar_t* variable, const wchar_t* name) {
    if (const wchar_t* named = _wgetenv(variable); named && *named)
        return {e2e::Utf8(named), testing_support::WindowsPath(std::wstring(named))};
    wchar_t here[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, here);
    std::wstring folder = std::wstring(here, length < MAX_PATH ? length : 0) + L"\\" + name;
    std::wstring shown = folder;
    if (shown.rfind(L"Z:\\", 0) == 0) {  // Wine's view of the Unix root
        shown.erase(0, 2);
        for (wchar_t& c : shown)
            if (c == L'\\') c = L'/';
    }
    return {e2e::Utf8(shown), folder};
}

std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }  // ASCII names

// Written whole or not at all: a part that is killed midway leaves no file a later one would read
// as finished.
bool WriteFile(const TFolder& folder, const std::string& name, const std::string& text) {
    CreateDirectoryW(folder.path.c_str(), nullptr);
    const std::wstring path = folder.path + L"\\" + Wide(name);
    const std::wstring partial = path + L".partial";
    FILE* file = _wfopen(partial.c_str(), L"wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) return false;
    return MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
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

// The death's messages in the deaths' folder; the name it is shown by, or nothing if it could not
// be written.
std::string Save(const std::string& title, const TEnd& end, const std::vector<int>& indices,
                 const std::vector<TMessage>& stream, const TRunInfo& run, std::size_t number) {
    const TFolder folder = Folder(L"VELMORA_FUZZ_DEATHS", L"fuzz-deaths");
    const std::string name = "seed" + std::to_string(run.seed) + (run.renamed ? "-renamed" : "") + "-death" +
                             std::to_string(number) + ".txt";
    std::string text = "# " + title + "\n# end " + Serialize(end) + "\n";
    if (run.renamed) text += "renamed\n";
    for (int index : indices) text += Line(stream[static_cast<std::size_t>(index)], index) + "\n";
    return WriteFile(folder, name, text) ? folder.shown + "/" + name : std::string();
}

}  // namespace

TFolder RunFolder() { return Folder(L"VELMORA_FUZZ_RUN", L"fuzz-run"); }

bool WritePass(const std::string& name, const std::string& title, const TPass& pass) {
    std::string text = "# " + title + "\n";
    for (const TDeath& death : pass.deaths)
        text += "death " + std::to_string(death.index) + " " + std::to_string(death.since) + " " +
                std::to_string(death.started) + " " + Serialize(death.end) + "\n";
    if (pass.cannot)
        text += "cannot " + *pass.cannot + "\n";
    else
        text += (pass.press ? "press " + e2e::Utf8(*pass.press) : std::string("press-died")) + "\ndone\n";
    return WriteFile(RunFolder(), name, text);
}

std::optional<TPassFile> ReadPass(const std::string& name) {
    std::ifstream file((RunFolder().path + L"\\" + Wide(name)).c_str());
    if (!file) return std::nullopt;
    TPassFile read;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("death ", 0) == 0) {
            TDeath death{};
            int used = 0;
            if (std::sscanf(line.c_str(), "death %d %d %d %n", &death.index, &death.since, &death.started, &used) < 3)
                return std::nullopt;
            const auto end = Deserialize(line.substr(static_cast<std::size_t>(used)));
            if (!end) return std::nullopt;
            death.end = *end;
            read.pass.deaths.push_back(death);
        } else if (line.rfind("press ", 0) == 0) {
            const std::string utf8 = line.substr(6);
            std::wstring wide(utf8.size() + 1, L'\0');
            wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
                CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), wide.data(), static_cast<int>(wide.size()))));
            read.pass.press = wide;
        } else if (line.rfind("cannot ", 0) == 0) {
            read.pass.cannot = line.substr(7);
        } else if (line == "done") {
            read.done = true;
        }
    }
    return read;
}

std::vector<std::string> VerdictLines(const TDeath& death, const TVerdict& verdict, const std::vector<TMessage>& stream,
                                      const TRunInfo& run, std::size_t number) {
    char seed[64];
    std::snprintf(seed, sizeof seed, "seed %llu%s", static_cast<unsigned long long>(run.seed),
                  run.renamed ? " (renamed)" : "");
    std::string line = "velmora " + Describe(death.end) + ": ";
    std::vector<int> kept = verdict.culprits;
    if (verdict.culprits.empty()) {
        // Not come again: the file holds the whole history of its process, to replay.
        for (int i = death.started; i <= death.index; ++i) kept.push_back(i);
        line += "after #" + std::to_string(death.index) + ", not come again on " + std::to_string(verdict.tries) +
                " fresh processes sent its " + std::to_string(kept.size()) + " messages; " + verdict.how;
    } else {
        line += Messages(verdict.culprits, stream) + "; " + verdict.how;
    }
    std::string replay = "replay it: tools/fuzz --replay ";
    if (!verdict.saved.empty()) {
        kept = verdict.saved;
        replay =
            "they did not kill two more fresh processes in a row, so its file holds its process's whole history (" +
            std::to_string(kept.size()) + " messages); replay it: tools/fuzz --replay ";
    }
    const std::string file = Save(line + "; " + seed, death.end, kept, stream, run, number);
    return {line, file.empty() ? "its messages could not be written to a file" : replay + file};
}

bool WriteResult(const std::string& name, const std::vector<std::string>& heads,
                 const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& head : heads) text += head + "\n";
    for (const std::string& line : lines) text += "say " + line + "\n";
    return WriteFile(RunFolder(), name, text);
}

std::optional<TResult> ReadResult(const std::string& name) {
    std::ifstream file((RunFolder().path + L"\\" + Wide(name)).c_str());
    if (!file) return std::nullopt;
    TResult result;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("say ", 0) == 0)
            result.lines.push_back(line.substr(4));
        else
            result.heads.push_back(line);
    }
    return result;
}

std::optional<TReplayFile> ReadReplayFile(const std::wstring& path, const std::string& shown, std::string& why) {
    std::ifstream file(path.c_str());
    if (!file) {
        why = "cannot read " + shown;
        return std::nullopt;
    }
    TReplayFile replay;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("# end ", 0) == 0) {
            replay.end = Deserialize(line.substr(6));
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line == "renamed") {
            replay.renamed = true;
            continue;
        }
        const auto message = ParseLine(line);
        if (!message) {
            why = shown;
            why += ", line " + std::to_string(number) + ", is not a message: ";
            why += line;
            return std::nullopt;
        }
        replay.messages.push_back(message->message);
    }
    if (replay.messages.empty()) {
        why = shown + " holds no message";
        return std::nullopt;
    }
    return replay;
}

}  // namespace fuzz
