/*
 * Copies a screen rectangle through a memory bitmap into pixel values, repacks them as RGB bytes
 * and wraps those in a PNG file. WriteWindowPng runs the whole chain: ScreenPixels,
 * WritePixelsPng, then WritePng, which ends each chunk with a Crc32. An empty vector from the
 * capture becomes a false result. The source is the screen, so anything covering the window is in
 * the picture too.
 */
#pragma once
// Screenshots for a person to look at: a window as the screen shows it, written by a minimal PNG
// writer (8-bit RGB, deflate "stored" blocks, no compression).

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    static std::uint32_t table[256];
    // Entry 1 is nonzero once the table is filled, so it doubles as the "already built" mark.
    if (!table[1]) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    // Inverting on entry and on exit lets an earlier result be passed back as crc to continue over
    // more data.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// rgb: width * height * 3 bytes, top row first.
inline bool WritePng(const std::wstring& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> raw;
    // Each row gains a filter byte in raw: a width of 2 gives 6 bytes of colour and 7 stored.
    const auto row = static_cast<std::ptrdiff_t>(width) * 3;
    for (std::ptrdiff_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), rgb.begin() + y * row, rgb.begin() + (y + 1) * row);
    }
    // The zlib header; read as one big-endian number it is 30721, a multiple of 31 as zlib
    // requires.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // A stored block's length field has 16 bits, hence the cut: 100000 bytes become blocks of
    // 65535 and 34465, the last one flagged final. The at == 0 test gives empty input its one
    // final block.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated as its complement, low byte first like the length itself.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (n == 0) break;
    }
    // Adler-32 covers the uncompressed bytes, filter bytes included, and goes out high byte first,
    // unlike the block lengths.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) z.push_back(static_cast<std::uint8_t>(adler >> shift));

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        // The length counts the data alone, while the CRC below covers the type and the data.
        const auto size = static_cast<std::uint32_t>(data.size());
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(size >> shift));
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        file.insert(file.end(), body.begin(), body.end());
        const std::uint32_t crc = Crc32(body.data(), body.size());
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(crc >> shift));
    };
    std::vector<std::uint8_t> header;
    for (int value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(value >> shift));
    // Bit depth 8 and colour type 2, then the standard compression and filter methods and no
    // interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", {});
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // The file is closed even after a short write, and buffered bytes may fail to reach the disk
    // only at the close, so both results count.
    return std::fclose(out) == 0 && ok;
}

// The screen's pixels in a rectangle, as 0x00RRGGBB, top row first; empty if they cannot be read.
inline std::vector<std::uint32_t> ScreenPixels(const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, matching the promised row order. Rows of
    // 32-bit pixels need no padding, so one memcpy takes them all.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // GDI may batch the copy; it must be finished before the bits are read directly.
    GdiFlush();
    if (bits)
        std::memcpy(pixels.data(), bits, pixels.size() * 4);
    else
        pixels.clear();
    // The fourth byte of a 32-bit BI_RGB pixel carries no colour and may hold anything.
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Pixels as 0x00RRGGBB, top row first, as a PNG file.
inline bool WritePixelsPng(const std::wstring& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint32_t pixel : pixels)
        rgb.insert(rgb.end(), {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel)});
    // The emptiness test must come first: WritePng reads width * height * 3 bytes without checking
    // the vector's size.
    return !pixels.empty() && WritePng(path, width, height, rgb);
}

// The window's rectangle on the screen, frame and title bar included.
inline bool WriteWindowPng(HWND wnd, const std::wstring& path) {
    RECT outer;
    GetWindowRect(wnd, &outer);
    return WritePixelsPng(path, outer.right - outer.left, outer.bottom - outer.top, ScreenPixels(outer));
}

}  // namespace testing_support
