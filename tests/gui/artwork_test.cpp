/*
 * Checks the artwork built into the program. Each listed bitmap and icon must be found by its
 * lookup, carry the id and size asked for, and be an 8-bit RGBA PNG whose IHDR header gives the
 * designed width and height. Further tests pin which stored size the icon lookup picks, and that
 * unknown ids, or an id asked for under the wrong kind, give null.
 */
#include "resources/embedded_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Header fields copied out of the IHDR chunk; they stay zero unless parsePngHeader succeeds.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
};

// PNG stores its integers big-endian, so the bytes 00 00 00 0D give 13.
std::uint32_t readBigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads the signature and the IHDR chunk, which a PNG must start with.
bool parsePngHeader(const EmbeddedResource& resource, PngHeader& header) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes is the smallest prefix that holds the header: 8 signature, 4 length, 4 chunk type,
    // 13 IHDR data and 4 CRC. A shorter resource is refused before anything is read.
    if (resource.data == nullptr || resource.size < 33) return false;
    const unsigned char* p = resource.data;
    if (std::memcmp(p, signature, 8) != 0) return false;
    // The first chunk's length field must be 13, the fixed size of IHDR data.
    if (readBigEndian(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
    header.width = readBigEndian(p + 16);
    header.height = readBigEndian(p + 20);
    header.bitDepth = p[24];
    header.colourType = p[25];
    return true;
}

struct Designed {
    bool icon;
    int id;
    int pixelSize;  // asked for icons
    std::uint32_t width;
    std::uint32_t height;
};

// Bitmaps have a pixelSize of 0, while an icon appears once for each size stored.
constexpr Designed kDesigned[] = {
    {false, 111, 0, 224, 16},  // file icons for light themes
    {false, 130, 0, 224, 16},  // file icons for dark themes
    {false, 112, 0, 75, 13},   // transport glyphs
    {false, 113, 0, 52, 13},   // check boxes and radio buttons
    {true, 103, 16, 16, 16},   {true, 103, 32, 32, 32}, {true, 103, 48, 48, 48},
    {true, 124, 16, 16, 16},   {true, 125, 16, 16, 16}, {true, 126, 16, 16, 16},
};

TEST(Artwork, EveryResourceIsRgbaPngOfItsDesignedSize) {
    for (const Designed& d : kDesigned) {
        SCOPED_TRACE(testing::Message() << (d.icon ? "icon " : "bitmap ") << d.id << " @" << d.pixelSize);
        const EmbeddedResource* resource = d.icon ? findIconResource(d.id, d.pixelSize) : findBitmapResource(d.id);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->id, d.id);
        // Bitmaps are expected to come back with a pixelSize of 0.
        EXPECT_EQ(resource->pixelSize, d.icon ? d.pixelSize : 0);
        PngHeader header;
        ASSERT_TRUE(parsePngHeader(*resource, header));
        EXPECT_EQ(header.width, d.width);
        EXPECT_EQ(header.height, d.height);
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(header.colourType, 6);  // RGBA
    }
}

TEST(Artwork, IconLookupTakesTheNearestSize) {
    struct Case {
        int asked;
        int expected;
    };
    // Icon 103 has sizes 16, 32 and 48. 23 is nearer 16, so it gets 16. 24 is 8 from both 16 and
    // 32 and gets 32, so a tie goes to the larger size. Requests outside the range clamp: 1 gives
    // 16 and 256 gives 48.
    constexpr Case cases[] = {{1, 16}, {16, 16}, {23, 16}, {24, 32}, {40, 48}, {48, 48}, {256, 48}};
    for (const Case& c : cases) {
        const EmbeddedResource* resource = findIconResource(103, c.asked);
        ASSERT_NE(resource, nullptr) << c.asked;
        EXPECT_EQ(resource->pixelSize, c.expected) << c.asked;
    }
}

TEST(Artwork, MissingAndMismatchedKindsAreNull) {
    EXPECT_EQ(findBitmapResource(999), nullptr);
    EXPECT_EQ(findIconResource(999, 16), nullptr);
    // Id 103 exists only as an icon, and 111 only as a bitmap.
    EXPECT_EQ(findBitmapResource(103), nullptr);  // an icon is not a bitmap
    EXPECT_EQ(findIconResource(111, 16), nullptr);
}

}  // namespace
