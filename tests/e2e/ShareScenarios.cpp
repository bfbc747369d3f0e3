// Sharing the result: 复制结果 and 复制图片 from the window menu and the body's context menu, by
// mouse and by keyboard, read back from the clipboard as the program that pastes reads it.
#include "tests/e2e/Scenario.h"

namespace {

using namespace e2e;

constexpr wchar_t kSentinel[] = L"what the clipboard held before";

// The clipboard, opened as another program opens it: a moment's retries while one holds it.
bool OpenTheClipboard() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(20);
    }
    return false;
}

void SetClipboardText(const std::wstring& text) {
    ASSERT_TRUE(OpenTheClipboard());
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenTheClipboard()) return L"<the clipboard could not be opened>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        const auto* chars = static_cast<const wchar_t*>(GlobalLock(data));
        if (chars) text.assign(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// The packed DIB on the clipboard, as an image editor pastes it; empty if there is none.
std::vector<BYTE> ClipboardDib() {
    std::vector<BYTE> dib;
    if (!OpenTheClipboard()) return dib;
    if (HANDLE data = GetClipboardData(CF_DIB)) {
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(data));
        if (bytes) dib.assign(bytes, bytes + GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return dib;
}

// Waits for the clipboard's text to change from what it was.
::testing::AssertionResult ClipboardTextBecomes(const std::wstring& expected) {
    std::string seen;
    if (WaitUntil([&] { return ClipboardText() == expected; }, 10000, [] { return Utf8(ClipboardText()); }, seen))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the clipboard holds \"" << seen << "\", not \"" << Utf8(expected) << "\"";
}

using testing_support::ScreenPixels;
using testing_support::WritePixelsPng;

// The rows of the menu drawn in the highlight's colour: the item under the pointer.
std::pair<int, int> HighlightedRows(HWND menu) {
    RECT place;
    GetWindowRect(menu, &place);
    const int width = place.right - place.left;
    const std::vector<std::uint32_t> pixels = ScreenPixels(place);
    std::set<std::uint32_t> highlights;
    for (int index : {COLOR_HIGHLIGHT, COLOR_MENUHILIGHT}) {
        const COLORREF colour = GetSysColor(index);
        highlights.insert((std::uint32_t{GetRValue(colour)} << 16) | (std::uint32_t{GetGValue(colour)} << 8) |
                          std::uint32_t{GetBValue(colour)});
    }
    int first = -1, last = -1;
    for (int y = 0; y < place.bottom - place.top; ++y) {
        int lit = 0;
        for (int x = width / 4; x < width * 3 / 4; ++x)
            lit += highlights.contains(
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]);
        if (lit > width / 4) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return {place.top + first, place.top + last};
}

void MovePointer(int x, int y) {
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof move);
}

void ClickAt(int x, int y, bool right = false) {
    MovePointer(x, y);
    Sleep(100);
    INPUT press[2]{};
    for (INPUT& input : press) input.type = INPUT_MOUSE;
    press[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
}

// Clicks the menu's item that is `fromBottom` items above its last, as a person aims. The items'
// height is found as a person sees it: the pointer goes down the menu until an item lights, whose
// lit band is one item's height and whose place gives the menu's border. A menu of `count` items
// none of which lights (all greyed) is divided evenly.
::testing::AssertionResult ClickItemFromBottom(HWND menu, int fromBottom, int count = 0) {
    RECT place;
    GetWindowRect(menu, &place);
    const int x = (place.left + place.right) / 2, height = place.bottom - place.top;
    int item = 0, border = 0;
    for (int y = place.top + 2; y < place.bottom - 2 && !item; y += 3) {
        MovePointer(x, y);
        Sleep(60);
        const auto rows = HighlightedRows(menu);
        if (rows.first > place.top && rows.first <= y && y <= rows.second) {
            item = rows.second - rows.first + 1;
            border = (rows.first - place.top) % item;
        }
    }
    if (!item && count) {
        item = height / count;
        border = (height - item * count) / 2;
    }
    if (!item) return ::testing::AssertionFailure() << "no item of the menu lit under the pointer";
    // Where the item should be; an enabled one is found lit there (or a few pixels off, where the
    // items have a gap between them) and clicked in its middle.
    const int aim = place.bottom - border - fromBottom * item - item / 2;
    for (int off : {0, -3, 3, -6, 6, -9, 9}) {
        MovePointer(x, aim + off);
        Sleep(60);
        const auto rows = HighlightedRows(menu);
        if (rows.first > place.top && rows.first <= aim + off && aim + off <= rows.second) {
            ClickAt(x, (rows.first + rows.second) / 2);
            return ::testing::AssertionSuccess();
        }
    }
    ClickAt(x, aim);  // a greyed item lights nothing
    return ::testing::AssertionSuccess();
}

// Whether a menu's own pixels are on the screen: its frame, a ring of one colour at the very edge
// of its window, not the background inside it. What was behind a menu not yet drawn (the form, its
// labels) has no such ring there.
bool Framed(const std::vector<std::uint32_t>& pixels, std::size_t width, std::size_t height, std::uint32_t background) {
    if (width < 3 || height < 3) return false;
    const std::uint32_t ring = pixels[0];
    if (ring == background) return false;
    for (std::size_t x = 0; x < width; ++x)
        if (pixels[x] != ring || pixels[(height - 1) * width + x] != ring) return false;
    for (std::size_t y = 0; y < height; ++y)
        if (pixels[y * width] != ring || pixels[y * width + width - 1] != ring) return false;
    return true;
}

// For a person: the open menu, once it is drawn (its frame on the screen).
void MenuShot(HWND menu, const std::wstring& name) {
    RECT place;
    GetWindowRect(menu, &place);
    std::string seen;
    WaitUntil(
        [&] {
            const std::vector<std::uint32_t> pixels = ScreenPixels(place);
            const auto width = static_cast<std::size_t>(place.right - place.left);
            return width && Framed(pixels, width, pixels.size() / width, 0xFFFFFFFF);
        },
        10000, [] { return std::string("the menu is not drawn"); }, seen);
    testing_support::WriteWindowPng(menu, name);
}

// The items of an open menu that light under the pointer (a separator lights nothing; a greyed
// item does, as the system draws it), top to bottom, found by moving the pointer down the menu as a
// person's eye follows the highlight.
std::vector<std::pair<int, int>> LitItems(HWND menu) {
    RECT place;
    GetWindowRect(menu, &place);
    const int x = (place.left + place.right) / 2;
    std::vector<std::pair<int, int>> items;
    for (int y = place.top + 2; y < place.bottom - 2; y += 3) {
        if (!items.empty() && y <= items.back().second) continue;
        MovePointer(x, y);
        Sleep(60);
        const auto rows = HighlightedRows(menu);
        if (rows.first > place.top && rows.first <= y && y <= rows.second) items.push_back(rows);
    }
    MovePointer(place.right + 20, place.top - 20);  // off the menu again: nothing stays lit
    return items;
}

// What an open menu shows with the pointer off it, once it is drawn (its frame there, and most of
// it one light colour, its background): the pixels as dark as an enabled item's letters, and the
// others that are not the background or the frame (a greyed item's letters, an enabled one's
// edges). Whatever grey a Wine draws greyed letters in, they are never that dark.
struct TMenuInk {
    std::size_t dark = 0, other = 0;
};
TMenuInk InkOf(HWND menu) {
    RECT place;
    GetWindowRect(menu, &place);
    MovePointer(place.right + 20, place.top - 20);
    TMenuInk ink;
    std::string seen;
    WaitUntil(
        [&] {
            const std::vector<std::uint32_t> pixels = ScreenPixels(place);
            std::map<std::uint32_t, std::size_t> counts;
            for (std::uint32_t pixel : pixels) ++counts[pixel];
            const auto background = std::max_element(counts.begin(), counts.end(),
                                                     [](const auto& a, const auto& b) { return a.second < b.second; });
            auto channel = [](std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; };
            const bool light = background != counts.end() && channel(background->first, 16) >= 0xC0 &&
                               channel(background->first, 8) >= 0xC0 && channel(background->first, 0) >= 0xC0;
            if (!light || background->second * 2 < pixels.size()) return false;
            const auto width = static_cast<std::size_t>(place.right - place.left);
            if (!Framed(pixels, width, pixels.size() / width, background->first)) return false;
            ink = {};
            for (std::uint32_t pixel : pixels) {
                if (pixel == background->first || pixel == pixels[0]) continue;
                const bool dark = channel(pixel, 16) < 0x50 && channel(pixel, 8) < 0x50 && channel(pixel, 0) < 0x50;
                ++(dark ? ink.dark : ink.other);
            }
            return ink.dark + ink.other > 0 && HighlightedRows(menu).first < place.top;
        },
        10000, [] { return std::string("the menu is not drawn"); }, seen);
    return ink;
}

std::string Describe(const std::vector<std::pair<int, int>>& items) {
    std::string text;
    for (const auto& [top, bottom] : items) text += std::to_string(top) + "-" + std::to_string(bottom) + " ";
    return text;
}

enum class TMenuKind { Window, Context };
enum class THand { Keyboard, Mouse };

// Opens a menu of the form: the window menu with Alt+Space or a right-click on the title bar, the
// context menu with a right-click on the caption 双方姓名：.
HWND OpenMenu(const TVelmora& app, TMenuKind kind, THand hand) {
    if (!app.Activate()) return nullptr;
    if (kind == TMenuKind::Window && hand == THand::Keyboard) {
        Key(VK_SPACE, {VK_MENU});
        return WaitForMenu();
    }
    // A right-click straight after a menu closed can go to the menu's end: as a person would, it
    // clicks once more if nothing opened.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (kind == TMenuKind::Window) {
            RECT outer;
            GetWindowRect(app.Form(), &outer);
            POINT client{0, 0};
            ClientToScreen(app.Form(), &client);
            ClickAt((outer.left + outer.right) / 2, (outer.top + client.y) / 2, true);
        } else {
            RECT label;
            GetWindowRect(app.Control("Label3"), &label);
            ClickAt((label.left + label.right) / 2, (label.top + label.bottom) / 2, true);
        }
        if (HWND menu = WaitForMenu(5000)) return menu;
    }
    return nullptr;
}

// Chooses 复制结果 (picture false) or 复制图片 in an open menu of the form: by its access key, or
// with the mouse (the two are the menu's last items).
void Choose(HWND menu, bool picture, THand hand) {
    if (hand == THand::Keyboard)
        Key(picture ? 'P' : 'T');
    else
        ASSERT_TRUE(ClickItemFromBottom(menu, picture ? 0 : 1, 0));
    ASSERT_TRUE(WaitForNoMenu());
}

struct TWay {
    const char* name;
    TMenuKind kind;
    THand open, choose;
};
const TWay kWays[] = {
    {"window menu, Alt+Space and the access key", TMenuKind::Window, THand::Keyboard, THand::Keyboard},
    {"window menu, a right-click on the title bar and a click", TMenuKind::Window, THand::Mouse, THand::Mouse},
    {"context menu, a right-click on the body and a click", TMenuKind::Context, THand::Mouse, THand::Mouse},
    {"context menu, a right-click on the body and the access key", TMenuKind::Context, THand::Mouse, THand::Keyboard},
};

TEST_F(Velmora, ShareNothingBeforeTheFirstPress) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    for (const TWay& way : kWays) {
        SCOPED_TRACE(way.name);
        for (bool picture : {false, true}) {
            SetClipboardText(kSentinel);
            HWND menu = OpenMenu(app, way.kind, way.open);
            ASSERT_TRUE(menu);
            if (!picture)  // for a person: the menu as it opens, both items greyed
                MenuShot(menu, L"share-menu-" + std::to_wstring(app.Dpi()) + L"dpi-" +
                                   (way.kind == TMenuKind::Window ? L"window" : L"context") + L"-before-a-press.png");
            // A greyed item takes neither its key nor a click: the menu stays open until Esc.
            if (way.choose == THand::Keyboard)
                Key(picture ? 'P' : 'T');
            else
                ASSERT_TRUE(ClickItemFromBottom(menu, picture ? 0 : 1, way.kind == TMenuKind::Context ? 2 : 0));
            Sleep(300);
            Key(VK_ESCAPE);
            if (way.kind == TMenuKind::Window && way.open == THand::Keyboard) Key(VK_ESCAPE);
            ASSERT_TRUE(WaitForNoMenu());
            app.Settle();
            EXPECT_EQ(ClipboardText(), kSentinel) << (picture ? "复制图片" : "复制结果") << " copied before a press";
        }
    }
    ExpectCleanClose(app);
}

// Names as people type them, with what needs care: a letter outside the BMP, an "&", and spaces
// at both ends; the clipboard holds them exactly as the pair line shows them.
TEST_F(Velmora, ShareTheResultAsTextFromEveryMenuAndHand) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    ASSERT_TRUE(app.Activate());
    const std::wstring first = L" 梁&山伯\U00020BB7 ", second = L"祝英台";
    ASSERT_TRUE(TypeAndWait(app.Control("FlatEdit1"), first));
    Key(VK_TAB);
    ASSERT_TRUE(TypeAndWait(app.Control("FlatEdit2"), second));
    Click(app.Control("FlatButton1"));
    ASSERT_TRUE(TextIs(app.Control("Label5"), first + L"--" + second));
    const std::wstring expected = first + L"--" + second + L"：" + WindowText(app.Control("Label6"));
    for (const TWay& way : kWays) {
        SCOPED_TRACE(way.name);
        SetClipboardText(kSentinel);
        HWND menu = OpenMenu(app, way.kind, way.open);
        ASSERT_TRUE(menu);
        MenuShot(menu, L"share-menu-" + std::to_wstring(app.Dpi()) + L"dpi-" +
                           (way.kind == TMenuKind::Window ? L"window" : L"context") + L".png");
        Choose(menu, false, way.choose);
        EXPECT_TRUE(ClipboardTextBecomes(expected));
        EXPECT_TRUE(ClipboardDib().empty()) << "复制结果 puts text alone";
    }
    std::printf("pasted text: %s\n", Utf8(ClipboardText()).c_str());
    ExpectCleanClose(app);
}

// The DIB's pixels, top row first, as 0x00RRGGBB.
std::vector<std::uint32_t> DibPixels(const std::vector<BYTE>& dib, int& width, int& height) {
    BITMAPINFOHEADER header{};
    if (dib.size() < sizeof header) return {};
    std::memcpy(&header, dib.data(), sizeof header);
    width = header.biWidth;
    height = std::abs(header.biHeight);
    if (header.biBitCount != 24 || header.biCompression != BI_RGB) return {};
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (dib.size() < sizeof header + stride * static_cast<std::size_t>(height)) return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int row = header.biHeight > 0 ? height - 1 - y : y;  // bottom up unless the height says not
        const BYTE* source = dib.data() + sizeof header + stride * static_cast<std::size_t>(row);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            const BYTE* bgr = source + x * 3;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] =
                (static_cast<std::uint32_t>(bgr[2]) << 16) | (static_cast<std::uint32_t>(bgr[1]) << 8) | bgr[0];
        }
    }
    return pixels;
}

// The picture is the client area as the screen shows it at the same moment, at the window's dpi,
// with the text beside it; the caret, which blinks, is no part of it.
TEST_F(Velmora, ShareThePictureFromEveryMenuAndHand) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    TypeBothNamesAndPress(app);
    const std::wstring text = L"张三--李四：" + WindowText(app.Control("Label6"));
    RECT client;
    GetClientRect(app.Form(), &client);
    for (const TWay& way : kWays) {
        SCOPED_TRACE(way.name);
        SetClipboardText(kSentinel);
        HWND menu = OpenMenu(app, way.kind, way.open);
        ASSERT_TRUE(menu);
        Choose(menu, true, way.choose);
        ASSERT_TRUE(ClipboardTextBecomes(text));
        app.Settle();
        int width = 0, height = 0;
        const std::vector<std::uint32_t> picture = DibPixels(ClipboardDib(), width, height);
        ASSERT_FALSE(picture.empty()) << "no 24-bit DIB on the clipboard";
        EXPECT_EQ(width, client.right) << "at " << app.Dpi() << " dpi";
        EXPECT_EQ(height, client.bottom) << "at " << app.Dpi() << " dpi";
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(client.right) * static_cast<std::size_t>(client.bottom));
        RECT onScreen = client;
        MapWindowPoints(app.Form(), nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
        // Where the caret is now, in the form's client pixels.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        RECT caret{};
        if (GetGUIThreadInfo(app.ThreadId(), &gui) && gui.hwndCaret) {
            caret = gui.rcCaret;
            MapWindowPoints(gui.hwndCaret, app.Form(), reinterpret_cast<POINT*>(&caret), 2);
        }
        std::vector<std::uint32_t> screen;
        std::size_t differ = 0;
        auto compare = [&] {
            screen = ScreenPixels(onScreen);
            differ = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const std::size_t i =
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
                    const bool inCaret = x >= caret.left && x < caret.right && y >= caret.top && y < caret.bottom;
                    differ += !inCaret && picture[i] != screen[i];
                }
            }
            return differ == 0;
        };
        // Where the menu was, the screen shows the window again once the form has repainted it, a
        // moment after the menu closed (on a busy machine a long one); the picture needs no repaint.
        std::string seen;
        WaitUntil(
            compare, 5000, [&] { return std::to_string(differ) + " pixels differ"; }, seen);
        EXPECT_EQ(differ, 0u) << "pixels of the picture that the screen shows otherwise";
        const std::wstring name = L"share-picture-" + std::to_wstring(app.Dpi()) + L"dpi";
        EXPECT_TRUE(WritePixelsPng(name + L".png", width, height, picture));
        EXPECT_TRUE(WritePixelsPng(name + L"-screen.png", width, height, screen));
    }
    ExpectCleanClose(app);
}

// Another program holds the clipboard open: the copy gives up after a moment and says so in a box
// of its own, and what the clipboard held is still there.
TEST_F(Velmora, ShareWhileAnotherProgramHoldsTheClipboard) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    TypeBothNamesAndPress(app);
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "复制图片" : "复制结果");
        SetClipboardText(kSentinel);
        ASSERT_TRUE(OpenTheClipboard());  // held by this program from now on
        HWND menu = OpenMenu(app, TMenuKind::Window, THand::Keyboard);
        ASSERT_TRUE(menu);
        Key(picture ? 'P' : 'T');
        HWND box = nullptr;
        std::string seen;
        ASSERT_TRUE(WaitUntil([&] { return (box = testing_support::FindMessageBox(app.ProcessId())) != nullptr; },
                              10000, [] { return std::string("no box"); }, seen));
        EXPECT_TRUE(WaitUntil([&] { return testing_support::ShowsItsTexts(box); }, 20000,
                              [] { return std::string("the box shows no text"); }, seen));
        EXPECT_EQ(testing_support::MessageBoxText(box),
                  std::wstring(L"Velmora: 剪贴板正被别的程序占用，这次没有复制。请稍后再试。"));
        CloseClipboard();
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(
            WaitUntil([&] { return !IsWindow(box); }, 10000, [] { return std::string("the box stayed"); }, seen));
        EXPECT_EQ(ClipboardText(), kSentinel) << "the clipboard changed";
        EXPECT_TRUE(ClipboardDib().empty());
    }
    ExpectCleanClose(app);
}

}  // namespace

namespace {

// Under another name the taskbar button is the application window's: its window menu (the one the
// taskbar opens) offers the form's two commands, which copy the form's result.
TEST_F(Velmora, ShareFromTheTaskbarsWindowMenuUnderAnotherName) {
    const TRenamedCopy renamed(L"renamed.exe");
    ASSERT_TRUE(renamed.Copied()) << GetLastError();
    TVelmora app(renamed.Path());
    ASSERT_TRUE(app.Form());
    ASSERT_NE(app.TaskbarWindow(), app.Form());
    TypeBothNamesAndPress(app);
    const std::wstring text = L"张三--李四：" + WindowText(app.Control("Label6"));
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "复制图片" : "复制结果");
        SetClipboardText(kSentinel);
        PostMessageW(app.TaskbarWindow(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        ASSERT_TRUE(WaitForMenu());
        Key(picture ? 'P' : 'T');
        ASSERT_TRUE(WaitForNoMenu());
        EXPECT_TRUE(ClipboardTextBecomes(text));
        EXPECT_EQ(ClipboardDib().empty(), !picture);
    }
    ExpectCleanClose(app);
}

}  // namespace

namespace {

// Minimised, the window shows nothing to take a picture of: 复制图片 is greyed in its window menu
// and does nothing when another program asks for it; 复制结果 still copies.
TEST_F(Velmora, ShareWhileMinimised) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    TypeBothNamesAndPress(app);
    const std::wstring text = L"张三--李四：" + WindowText(app.Control("Label6"));
    PostMessageW(app.Form(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    std::string seen;
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(app.Form()) != FALSE; }, 10000,
                          [] { return std::string("not minimised"); }, seen));
    SetClipboardText(kSentinel);
    PostMessageW(app.Form(), WM_SYSCOMMAND, 0x0120, 0);  // as another program can ask
    app.Settle();
    EXPECT_EQ(ClipboardText(), kSentinel) << "a picture of a minimised window";
    for (const WORD key : {WORD{'P'}, WORD{'T'}}) {
        PostMessageW(app.TaskbarWindow(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        HWND menu = WaitForMenu();
        ASSERT_TRUE(menu);
        Key(key);
        if (key == 'P') {  // greyed: the menu stays open
            Sleep(300);
            EXPECT_EQ(ClipboardText(), kSentinel) << "复制图片 copied from a minimised window";
            Key(VK_ESCAPE);
            ASSERT_TRUE(WaitForNoMenu());
        }
    }
    EXPECT_TRUE(ClipboardTextBecomes(text));
    EXPECT_TRUE(ClipboardDib().empty());
    ExpectCleanClose(app);
}

}  // namespace

namespace {

// A window menu opened again and again shows the two commands once each, after one separator, as
// the last items: on every opening the same items light at the same places, the last two right
// after the system's last item with one separator's gap between (the gap before that item),
// and each command's access key chooses it at once. The same for the taskbar's window menu under
// another name, where the application window carries the button.
TEST_F(Velmora, ShareCommandsShowOnceInAWindowMenuOpenedAgainAndAgain) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    TypeBothNamesAndPress(app);
    int separator = -1;  // one separator's height in the form's window menu, from the gap before its last item
    auto openThrice = [&](const TVelmora& program, bool byKey, const char* which) {
        const std::wstring text = L"张三--李四：" + WindowText(program.Control("Label6"));
        SCOPED_TRACE(which);
        std::vector<std::pair<int, int>> first;
        for (int opening = 1; opening <= 3; ++opening) {
            SCOPED_TRACE(opening);
            ASSERT_TRUE(program.Activate());
            if (byKey)
                Key(VK_SPACE, {VK_MENU});
            else
                PostMessageW(program.TaskbarWindow(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
            HWND menu = WaitForMenu();
            ASSERT_TRUE(menu);
            const auto items = LitItems(menu);
            if (opening == 1) {
                ASSERT_GE(items.size(), 4u) << Describe(items);
                first = items;
                const auto n = items.size();
                const int height = items[n - 1].second - items[n - 1].first + 1;
                EXPECT_EQ(items[n - 1].first, items[n - 2].second + 1) << "the two commands follow each other";
                const int gap = items[n - 2].first - items[n - 3].second - 1;  // from Close to 复制结果
                if (separator < 0) separator = items[n - 3].first - items[n - 4].second - 1;
                EXPECT_GT(gap, 0) << "no separator before the commands: " << Describe(items);
                EXPECT_LE(std::abs(gap - separator), 1) << "not one separator before the commands (an item is "
                                                        << height << " pixels): " << Describe(items);
            } else {
                EXPECT_EQ(items, first) << "the menu changed: " << Describe(items) << "instead of " << Describe(first);
            }
            if (opening < 3) {
                Key(VK_ESCAPE);
                if (byKey) Key(VK_ESCAPE);
                ASSERT_TRUE(WaitForNoMenu());
            }
        }
        SetClipboardText(kSentinel);
        Key('T');
        ASSERT_TRUE(WaitForNoMenu()) << "复制结果's access key did not choose it at once";
        EXPECT_TRUE(ClipboardTextBecomes(text));
    };
    openThrice(app, true, "Alt+Space");
    {
        const TRenamedCopy renamed(L"renamed.exe");
        ASSERT_TRUE(renamed.Copied()) << GetLastError();
        TVelmora other(renamed.Path());
        ASSERT_TRUE(other.Form());
        ASSERT_NE(other.TaskbarWindow(), other.Form());
        TypeBothNamesAndPress(other);
        openThrice(other, false, "the taskbar's window menu");
        ExpectCleanClose(other);
    }
    ExpectCleanClose(app);
}

// Before the first press the context menu greys both copies, as the window menu does, however it
// opens: a right-click on the body, or the menu key or Shift+F10 with the focus on the body (the
// list, a click away; the name fields keep their own edit menu). Its items are drawn greyed, and
// neither access key copies anything. After a press the same menu draws them as enabled text.
TEST_F(Velmora, ShareNothingFromTheContextMenuBeforeTheFirstPress) {
    TVelmora app(ExePath());
    ASSERT_TRUE(app.Form());
    const struct {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"a right-click on the body",
         [&] {
             RECT label;
             GetWindowRect(app.Control("Label3"), &label);
             ClickAt((label.left + label.right) / 2, (label.top + label.bottom) / 2, true);
         }},
        {"the menu key", [] { Key(VK_APPS); }},
        {"Shift+F10", [] { Key(VK_F10, {VK_SHIFT}); }},
    };
    auto open = [&](const auto& way) {
        EXPECT_TRUE(app.Activate());
        Click(app.Control("FlatListBox1"));
        EXPECT_TRUE(FocusIs(app, app.Control("FlatListBox1"), "FlatListBox1"));
        way.open();
        return WaitForMenu();
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        SetClipboardText(kSentinel);
        HWND menu = open(way);
        ASSERT_TRUE(menu);
        const TMenuInk ink = InkOf(menu);
        EXPECT_EQ(ink.dark, 0u) << "an item is drawn enabled before a press";
        EXPECT_GT(ink.other, 0u) << "no item is drawn greyed";
        for (const WORD key : {WORD{'T'}, WORD{'P'}}) Key(key);
        Sleep(300);
        Key(VK_ESCAPE);
        ASSERT_TRUE(WaitForNoMenu());
        app.Settle();
        EXPECT_EQ(ClipboardText(), kSentinel) << "a copy before a press";
    }
    Click(app.Control("FlatButton1"));
    ASSERT_TRUE(TextIs(app.Control("Label5"), L"--"));
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        HWND menu = open(way);
        ASSERT_TRUE(menu);
        EXPECT_GT(InkOf(menu).dark, 0u) << "no item is drawn enabled after a press";
        Key(VK_ESCAPE);
        ASSERT_TRUE(WaitForNoMenu());
    }
    ExpectCleanClose(app);
}

}  // namespace
