// What tools/run shows a newcomer on a machine without a display: Velmora worked once as a person
// does, and what it answered. Usage: e2e_demo VELMORA.exe SCREENSHOT.png
// Types two names, presses the button, saves a screenshot, reads the two result lines back, closes
// with Alt+F4 and reports the address handed to the shell and the exit code. Exits 1 if any of it
// did not happen.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "compat/Compat.h"
#include "tests/common/DpiAware.h"
#include "tests/e2e/Driver.h"

using namespace e2e;

int main() {
    _setmode(_fileno(stdout), _O_BINARY);  // UTF-8 lines as they are, no CR added
    const std::vector<std::wstring> arguments = testing_support::Arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: e2e_demo VELMORA.exe SCREENSHOT.png\n");
        return 2;
    }
    if (!testing_support::AsDpiAwareAsTheProgram()) {
        std::fprintf(stderr, "e2e_demo lacks the program's DPI awareness (tests/common/TestProgram.rc)\n");
        return 2;
    }
    const std::wstring name1 = L"梁山伯", name2 = L"祝英台";
    const std::size_t pagesBefore = BrowserLog().size();
    TVelmora app(WindowsPath(arguments[0]));
    if (!app.Form()) {
        std::printf("the window did not appear\n");
        return 1;
    }
    std::printf("window:      \"%s\", the focus in the first name field\n", Utf8(WindowText(app.Form())).c_str());
    app.Activate();
    Type(name1);
    Key(VK_TAB);
    Type(name2);
    Click(app.Control("FlatButton1"));
    std::printf("typed:       %s, Tab, %s, then clicked %s\n", Utf8(name1).c_str(), Utf8(name2).c_str(),
                Utf8(WindowText(app.Control("FlatButton1"))).c_str());
    const std::wstring expected = name1 + L"--" + name2;
    HWND label5 = app.Control("Label5"), label6 = app.Control("Label6");
    std::string seen;
    const bool shown = WaitUntil([&] { return WindowText(label5) == expected; }, 10000,
                                 [&] { return Utf8(WindowText(label5)); }, seen);
    const std::wstring verdict = WindowText(label6);
    const bool isVerdict = std::find(compat::Verdicts.texts.begin(), compat::Verdicts.texts.end(), verdict) !=
                           compat::Verdicts.texts.end();
    std::printf("pair line:   %s\n", Utf8(WindowText(label5)).c_str());
    std::printf("verdict:     %s%s\n", Utf8(verdict).c_str(), isVerdict ? "" : "  (not one of the 26 verdicts)");
    app.Settle();  // the labels repaint
    const bool pictured = app.Screenshot(WindowsPath(arguments[1]));
    std::printf("screenshot:  %s%s\n", Utf8(arguments[1]).c_str(), pictured ? "" : " could not be written");

    app.Activate();
    Key(VK_F4, {VK_MENU});
    const auto code = app.WaitForExit(20000);
    const auto pages = WaitForBrowserLog(pagesBefore + 1);
    const bool opened = pages.size() == pagesBefore + 1;
    std::printf("closed:      with Alt+F4\n");
    std::printf("exit page:   %s\n", opened ? pages.back().c_str() : "(none handed to the shell)");
    if (code)
        std::printf("exit code:   %lu\n", static_cast<unsigned long>(*code));
    else
        std::printf("exit code:   none, the program did not end\n");
    return shown && isVerdict && pictured && opened && code == 0u ? 0 : 1;
}
