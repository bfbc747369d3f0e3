// The window from outside: its taskbar button, what a screen reader hears, its icon, the command
// line it ignores, and that the exe writes nothing.
#include <cctype>

#include "tests/e2e/Scenario.h"

namespace {

using namespace e2e;

// One taskbar button, showing the exe's name: the form's own where the exe is named as the form's
// caption, an application window's that owns the form otherwise. (Its icon is checked in-process:
// Wine answers no WM_GETICON from another process.)
TEST_F(Velmora, TheTaskbarButtonShowsTheExesName) {
    const struct {
        const wchar_t* copyName;  // null: the exe as built
        std::wstring title;
        bool formCarriesIt;
    } cases[] = {
        {nullptr, L"Velmora", true},
        {L"爱情 测试.v2.exe", L"爱情 测试.v2", false},
        {L"velmora.exe", L"velmora", false},  // the button's text differs from the caption
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.title));
        std::optional<TRenamedCopy> copy;
        if (c.copyName) {
            copy.emplace(c.copyName);
            ASSERT_TRUE(copy->Copied()) << GetLastError();
        }
        TVelmora app(copy ? copy->Path() : ExePath());
        ASSERT_TRUE(app.Form());
        EXPECT_EQ(WindowText(app.Form()), L"Velmora");
        const std::vector<HWND> buttons = app.TaskbarButtons();
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0], app.TaskbarWindow());
        EXPECT_EQ(buttons[0] == app.Form(), c.formCarriesIt);
        EXPECT_EQ(WindowText(buttons[0]), c.title);
        ExpectCleanClose(app);
    }
}

// Whether the program runs under Wine, whose accessibility proxies differ from Windows' own.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Asked from outside, as a screen reader asks: each field is named by its caption, the button by
// its own, and after a press the result lines by what they show; each with its role. Windows' own
// proxies make the fields text, the button a push button and the labels static text; Wine 8 has a
// proxy for edits only, and gives everything else the client role.
TEST_F(Velmora, AScreenReaderHearsEveryControlsName) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    TypeBothNamesAndPress(app);
    const bool wine = UnderWine();
    const long button = wine ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_PUSHBUTTON;
    const long label = wine ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_STATICTEXT;
    for (const std::wstring& name2 : {std::wstring(L"李四"), std::wstring(L"李四!")}) {
        if (name2 != L"李四") {  // pressed again: the new lines are what is read
            Type(L"!");
            Click(app.Control("FlatButton1"));
            ASSERT_TRUE(TextIs(app.Control("Label5"), L"张三--" + name2));
        }
        const struct {
            const char* control;
            std::wstring name;
            long role;
        } expected[] = {
            {"FlatEdit1", L"输入您的姓名：", ROLE_SYSTEM_TEXT},
            {"FlatEdit2", L"您爱人的姓名：", ROLE_SYSTEM_TEXT},
            {"FlatButton1", L"开始测试", button},
            {"Label5", L"张三--" + name2, label},
            {"Label6", WindowText(app.Control("Label6")), label},
            {"Label1", L"输入您的姓名：", label},
        };
        for (const auto& c : expected) {
            SCOPED_TRACE(c.control);
            const TAccessible accessible = AccessibleOf(app.Control(c.control));
            ASSERT_TRUE(accessible.found) << "no accessible object";
            EXPECT_EQ(accessible.name, c.name) << "read \"" << Utf8(accessible.name) << "\"";
            EXPECT_EQ(accessible.role, c.role);
        }
    }
    EXPECT_TRUE(IsVerdict(WindowText(app.Control("Label6"))));
    ExpectCleanClose(app);
}

TEST_F(Velmora, CommandLineArgumentsChangeNothing) {
    TVelmora app(ExePath(), L"--help /? C:\\nothing.txt \"张 三\" -- Form1");
    ASSERT_TRUE(app.Form());
    EXPECT_EQ(WindowText(app.Form()), L"Velmora");
    for (const TDesignRect& row : kDesign) EXPECT_TRUE(app.Control(row.name)) << row.name << " is not at its place";
    EXPECT_TRUE(WindowText(app.Control("FlatEdit1")).empty());
    ASSERT_TRUE(app.Activate());
    Click(app.Control("FlatButton1"));
    EXPECT_TRUE(TextIs(app.Control("Label5"), L"--"));
    ExpectCleanClose(app);
}

// The exe's own icon, drawn as the title bar and the taskbar draw it: (screen AND mask) XOR colour.
// Wherever the mask is transparent the background must come through unchanged, on white and on
// black; elsewhere the heart is the same on both.
TEST_F(Velmora, TheIconShowsNoBoxOnAnyBackground) {
    HMODULE exe = LoadLibraryExW(WindowsPath(ExePath()).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(exe) << "the exe could not be loaded for its resources";
    for (const int size : {16, 32}) {
        SCOPED_TRACE(std::to_string(size) + "x" + std::to_string(size));
        auto* icon = static_cast<HICON>(LoadImageW(exe, L"MAINICON", IMAGE_ICON, size, size, 0));
        ASSERT_TRUE(icon);
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        auto drawnOn = [&](COLORREF background) {
            void* bits = nullptr;
            HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            HGDIOBJ old = SelectObject(dc, target);
            const RECT all{0, 0, size, size};
            HBRUSH brush = CreateSolidBrush(background);
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
            GdiFlush();
            const auto* first = static_cast<const std::uint32_t*>(bits);
            const auto count = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
            std::vector<std::uint32_t> pixels(first, first + count);
            SelectObject(dc, old);
            DeleteObject(target);
            for (auto& pixel : pixels) pixel &= 0xFFFFFF;
            return pixels;
        };
        const std::vector<std::uint32_t> onWhite = drawnOn(RGB(255, 255, 255)), onBlack = drawnOn(RGB(0, 0, 0));
        // The mask as the icon holds it: 1 (white) where the screen shows through.
        ICONINFO parts{};
        ASSERT_TRUE(GetIconInfo(icon, &parts));
        std::vector<std::uint32_t> mask(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
        const int rows = GetDIBits(dc, parts.hbmMask, 0, static_cast<UINT>(size), mask.data(), &info, DIB_RGB_COLORS);
        DeleteObject(parts.hbmMask);
        if (parts.hbmColor) DeleteObject(parts.hbmColor);
        DeleteDC(dc);
        DestroyIcon(icon);
        ASSERT_EQ(rows, size);
        int clear = 0, boxed = 0, unsteady = 0;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            if (mask[i] & 0xFFFFFF) {
                ++clear;
                boxed += onWhite[i] != 0xFFFFFF || onBlack[i] != 0;
            } else {
                unsteady += onWhite[i] != onBlack[i];
            }
        }
        EXPECT_GT(clear, 0) << "the icon has no transparent pixel";
        EXPECT_LT(clear, size * size) << "the icon is all transparent";
        EXPECT_EQ(boxed, 0) << "transparent pixels that do not show the background, of " << clear;
        EXPECT_EQ(unsteady, 0) << "opaque pixels that change with the background";
    }
    FreeLibrary(exe);
}

using TSnapshot = std::map<std::wstring, std::wstring>;

// A hive saved by the registry server in one call (walking HKLM key by key takes minutes under
// Wine), as lines without the per-key time stamps the server keeps for itself.
// Wine's display driver rewrites its adapter's records whenever a process brings up the display.
bool IsWineBookkeeping(const std::string& line) {
    static const char* const kKeys[] = {
        R"([System\\CurrentControlSet\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318})",
        R"([System\\CurrentControlSet\\Control\\Video)",
        R"([Hardware\\DEVICEMAP\\VIDEO)",
    };
    static std::string current;
    if (!line.empty() && line[0] == '[') current = line;
    return std::any_of(std::begin(kKeys), std::end(kKeys), [](const char* key) { return current.rfind(key, 0) == 0; });
}

void EnableBackupPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return;
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    if (LookupPrivilegeValueW(nullptr, SE_BACKUP_NAME, &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
}

void SnapshotHive(HKEY hive, const wchar_t* name, TSnapshot& out) {
    EnableBackupPrivilege();
    const std::wstring dir = PathFromEnvironment(L"VELMORA_WINE_DIR");
    ASSERT_FALSE(dir.empty()) << "VELMORA_WINE_DIR is not set";
    const std::wstring file = dir + L"\\hive-" + name + L".reg";
    DeleteFileW(file.c_str());
    ASSERT_EQ(RegSaveKeyW(hive, file.c_str(), nullptr), ERROR_SUCCESS) << Utf8(file);
    const std::vector<std::string> lines = ReadLines(file);
    ASSERT_FALSE(lines.empty()) << Utf8(file);
    std::string key;
    for (const std::string& line : lines) {
        if (line.rfind("#time=", 0) == 0 || line.empty() || IsWineBookkeeping(line)) continue;
        if (line[0] == '[') {
            key = line.substr(0, line.rfind(']') + 1);
            out[std::wstring(name) + L":" + std::wstring(key.begin(), key.end())] = L"key";
        } else {
            out[std::wstring(name) + L":" + std::wstring(key.begin(), key.end()) + L" " +
                std::wstring(line.begin(), line.end())] = L"value";
        }
    }
    DeleteFileW(file.c_str());
}

void SnapshotFiles(const std::wstring& folder, TSnapshot& out) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;  // dosdevices and the like
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[path] = L"folder";
            SnapshotFiles(path, out);
        } else {
            out[path] =
                std::to_wstring(found.nFileSizeLow) + L"@" + std::to_wstring(found.ftLastWriteTime.dwLowDateTime);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// The registry, the prefix's drive C:, and the two folders outside it a program is likeliest to
// write into: its own (beside the exe) and the working folder it was started in.
TSnapshot Snapshot() {
    TSnapshot all;
    SnapshotHive(HKEY_CURRENT_USER, L"HKCU", all);
    SnapshotHive(HKEY_LOCAL_MACHINE, L"HKLM", all);
    std::vector<std::wstring> folders;
    if (const std::wstring prefix = PathFromEnvironment(L"WINEPREFIX"); !prefix.empty())
        folders.push_back(prefix + L"\\drive_c");
    const std::wstring exe = WindowsPath(ExePath());
    folders.push_back(exe.substr(0, exe.find_last_of(L'\\')));
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    folders.emplace_back(current);
    for (const std::wstring& folder : folders) {
        TSnapshot files;
        SnapshotFiles(folder, files);
        EXPECT_FALSE(files.empty()) << Utf8(folder) << " holds nothing to compare";
        for (auto& [key, value] : files) all[key] = value;
    }
    return all;
}

// A whole use: start, a press, both ways of sharing it, the close.
TEST_F(Velmora, TheExeWritesNoFileAndNoRegistryValue) {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr);
    {
        // A first run lets Wine do its own one-time bookkeeping for a new program.
        TVelmora warm(ExePath());
        ASSERT_TRUE(warm.Form());
        ExpectCleanClose(warm);
    }
    const TSnapshot before = Snapshot();
    ASSERT_GT(before.size(), 100u);
    {
        TVelmora app(ExePath());
        ASSERT_TRUE(app.Form());
        TypeBothNamesAndPress(app);
        // Both ways of sharing the result, from the window menu: the clipboard is all they touch.
        for (const WORD key : {WORD{'T'}, WORD{'P'}}) {
            ASSERT_TRUE(app.Activate());
            Key(VK_SPACE, {VK_MENU});
            ASSERT_TRUE(WaitForMenu());
            Key(key);
            ASSERT_TRUE(WaitForNoMenu());
            app.Settle();
        }
        ExpectCleanClose(app);
    }
    const TSnapshot after = Snapshot();
    std::vector<std::string> changes;
    for (const auto& [key, value] : after) {
        auto it = before.find(key);
        if (it == before.end())
            changes.push_back("added " + Utf8(key));
        else if (it->second != value)
            changes.push_back("changed " + Utf8(key));
    }
    for (const auto& [key, value] : before)
        if (!after.contains(key)) changes.push_back("removed " + Utf8(key));
    for (const std::string& change : changes) ADD_FAILURE() << change;
}

// A start loads no cryptographic provider: the stack protector's canary comes from the system's
// random source, which needs none. Seen in what Wine reports each module the process loads, as it
// loads it (a provider loaded and unloaded again at start is seen too).
TEST_F(Velmora, AStartLoadsNoCryptographicProvider) {
    const TWineReports reports;
    SetEnvironmentVariableW(L"WINEDEBUG", L"-all,err+seh,trace+loaddll");
    TVelmora app(ExePath());
    ReportDroppedExceptions();
    ASSERT_TRUE(app.Form());
    app.Settle();
    char thread[16];
    std::snprintf(thread, sizeof thread, "%04lx:", static_cast<unsigned long>(app.ThreadId()));
    std::vector<std::string> loaded;
    const std::string text = reports.Text();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind(thread, 0) != 0 || line.find(":loaddll:") == std::string::npos) continue;
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        loaded.push_back(line);
    }
    ASSERT_FALSE(loaded.empty()) << "Wine reported no module the process loaded";
    for (const char* provider : {"\\\\rsaenh.dll", "\\\\crypt32.dll", "\\\\bcrypt.dll"})
        for (const std::string& line : loaded) EXPECT_EQ(line.find(provider), std::string::npos) << line;
    std::printf("modules loaded at start: %zu lines of Wine's, none of a cryptographic provider\n", loaded.size());
    ExpectCleanClose(app);
}

}  // namespace
