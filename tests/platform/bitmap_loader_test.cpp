// The program's PNG images load as 32-bit DIB sections.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/bitmap_loader.h"
#include "platform/bitmaps.h"
#include "platform/device_context.h"
#include "platform/program_directory.h"
#include "tests/support/test_support.h"

namespace {

// A minimal PNG writer for fixtures: 8-bit RGBA, stored (uncompressed) deflate.
std::uint32_t crc(const std::string& bytes) {
    // Bitwise CRC-32 as PNG chunks require it; the subtraction yields an all-ones mask when the
    // low bit is set, so the polynomial is applied only then.
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
    // Each chunk holds a big-endian length, the type, the data, and a CRC over the type and data
    // but not the length.
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc(type + data));
}

std::string rgbaPng(int width, int height, const std::vector<std::array<unsigned char, 4>>& pixels) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            for (unsigned char c : pixels[static_cast<std::size_t>(y * width + x)]) raw.push_back(static_cast<char>(c));
        }
    }
    // Adler-32 of the uncompressed rows, which zlib appends in big-endian order.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A single stored block holds at most 65535 bytes, so fixtures must stay small; the strip
    // needs 1 + 2 × 4 = 9 bytes.
    const auto length = static_cast<std::uint16_t>(raw.size());
    std::string zlib = {0x78, 0x01, 0x01, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
                        static_cast<char>(~length & 0xFF), static_cast<char>((~length >> 8) & 0xFF)};
    zlib += raw + bigEndian((b << 16) | a);
    std::string header = bigEndian(static_cast<std::uint32_t>(width)) + bigEndian(static_cast<std::uint32_t>(height));
    // Bit depth 8 and colour type 6 (RGBA), with zero for compression, filter and interlace.
    header += std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

std::uint32_t pixel(HBITMAP bitmap, int x, int y) {
    DIBSECTION section;
    EXPECT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    // Rows are addressed in memory order using the stride; for the one-row fixtures row order does
    // not matter.
    const auto* row = static_cast<const unsigned char*>(section.dsBm.bmBits) + y * section.dsBm.bmWidthBytes;
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// Two pixels: opaque red, and blue at alpha 128.
const std::string strip = rgbaPng(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 128}});

TEST(BitmapLoader, PngsLoadPremultipliedForBlending) {
    HBITMAP bitmap = loadPremultipliedPng(strip.data(), strip.size());
    ASSERT_NE(bitmap, nullptr);
    BITMAP info;
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(info.bmBitsPixel, 32);
    // Read as a 32-bit word, a pixel is 0xAARRGGBB, so opaque red becomes 0xFFFF0000.
    EXPECT_EQ(pixel(bitmap, 0, 0), 0xFFFF0000u);
    // 255 × 128 / 255 = 128 gives blue 0x80 under alpha 0x80.
    EXPECT_EQ(pixel(bitmap, 1, 0), 0x80000080u);  // blue scaled by its alpha
    DeleteObject(bitmap);
}

TEST(BitmapLoader, EmbeddedResourcesLoadAsBitmapsAndIcons) {
    // The transport glyphs: five 15 x 13 cells.
    auto* glyphs = static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(112), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(glyphs, nullptr);
    BITMAP info;
    GetObjectW(glyphs, sizeof info, &info);
    // Five 15-pixel cells give 75.
    EXPECT_EQ(info.bmWidth, 75);
    EXPECT_EQ(info.bmHeight, 13);
    DeleteObject(glyphs);
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(103));
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);
}

TEST(BitmapLoader, OtherResourcesComeFromTheProgramFolderWithStraightAlpha) {
    test::TempDir folder;
    std::filesystem::create_directory(folder / "resources");
    test::writeFile(folder / "resources" / "9112.png", strip);
    // Points resource lookup at the temporary folder, where 9112.png stands for resource 9112.
    setProgramDirectoryOverride(folder.path().u16string());
    auto* bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(9112), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // Reset before any assertion, so a failure cannot leave the override in place for other tests.
    setProgramDirectoryOverride(u"");
    ASSERT_NE(bitmap, nullptr);
    // Here blue stays 0xFF beside alpha 0x80, unscaled.
    EXPECT_EQ(pixel(bitmap, 1, 0), 0x800000FFu);  // the program premultiplies it itself
    DeleteObject(bitmap);
}

TEST(BitmapLoader, DamagedOrMissingImagesGiveNoBitmap) {
    // Cutting 20 bytes drops the 12-byte IEND chunk plus the IDAT's Adler and CRC words.
    const std::string cut = strip.substr(0, strip.size() - 20);
    EXPECT_EQ(loadPremultipliedPng(cut.data(), cut.size()), nullptr);
    EXPECT_EQ(loadPremultipliedPng("/nonexistent/111.png"), nullptr);
    EXPECT_EQ(loadPremultipliedPng(nullptr, 0), nullptr);
}

}  // namespace
