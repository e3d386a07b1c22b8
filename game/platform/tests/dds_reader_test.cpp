/*
 * Checks that ReadDds turns a DDS file held in memory into a DdsImage of width, height and
 * row-major RGBA bytes, returning 0 on success and -1 on refusal. Header, Argb and Dxt build files
 * byte by byte, and Texel reads one decoded pixel back. The cases cover channels picked by masks,
 * the three block formats, partial blocks and malformed files that must leave the image empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/platform/dds_reader.h"

namespace {

// Writes value little-endian into the four bytes starting at at; operator[] is unchecked, so bytes
// must already be large enough.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Copies the four characters into the integer as they lie in memory, so on a little-endian host
// PutU32 writes them back in their original order.
std::uint32_t FourCc(const char* code)
{
    std::uint32_t value = 0;
    std::memcpy(&value, code, 4);
    return value;
}

// A DDS header; the pixel data is appended by the caller.
std::vector<std::uint8_t> Header(int width, int height, std::uint32_t formatFlags, std::uint32_t fourCc,
                                 std::uint32_t bitCount = 0, std::uint32_t alphaMask = 0)
{
    // Offsets follow the DDS layout: the magic, a header size of 124, flags, then height before
    // width. At 76 comes the 32-byte pixel format block: its flags, FourCC, bit count and the red,
    // green, blue and alpha masks. Every other byte stays zero.
    std::vector<std::uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    PutU32(bytes, 4, 124);
    PutU32(bytes, 8, 0x100F);
    PutU32(bytes, 12, static_cast<std::uint32_t>(height));
    PutU32(bytes, 16, static_cast<std::uint32_t>(width));
    PutU32(bytes, 76, 32);
    PutU32(bytes, 80, formatFlags);
    PutU32(bytes, 84, fourCc);
    PutU32(bytes, 88, bitCount);
    PutU32(bytes, 92, 0x00FF0000);
    PutU32(bytes, 96, 0x0000FF00);
    PutU32(bytes, 100, 0x000000FF);
    PutU32(bytes, 104, alphaMask);
    return bytes;
}

std::vector<std::uint8_t> Argb(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    // Each pixel is one little-endian 32-bit word, so its top byte falls under the alpha mask
    // 0xFF000000.
    std::vector<std::uint8_t> bytes = Header(width, height, 0x41, 0, 32, 0xFF000000);
    for (std::uint32_t pixel : pixels) {
        bytes.resize(bytes.size() + 4);
        PutU32(bytes, bytes.size() - 4, pixel);
    }
    return bytes;
}

// A DXT1 block: colour 0 red, colour 1 blue; the top row uses colour 1.
const std::vector<std::uint8_t> RED_BLUE_BLOCK = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x00, 0x00, 0x00};
// A DXT5 alpha block: alpha 0 = 255, alpha 1 = 0, every texel takes alpha 1.
const std::vector<std::uint8_t> CLEAR_ALPHA_BLOCK = {0xFF, 0x00, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};

std::vector<std::uint8_t> Dxt(const char* fourCc, int width, int height, int blocks)
{
    // DXT1 writes one 8-byte colour block per 4x4 tile. The other formats write the 8-byte alpha
    // block first, so each tile takes 16 bytes. blocks may be too few on purpose.
    std::vector<std::uint8_t> bytes = Header(width, height, 0x4, FourCc(fourCc));
    for (int i = 0; i < blocks; ++i) {
        if (std::string(fourCc) != "DXT1") {
            bytes.insert(bytes.end(), CLEAR_ALPHA_BLOCK.begin(), CLEAR_ALPHA_BLOCK.end());
        }
        bytes.insert(bytes.end(), RED_BLUE_BLOCK.begin(), RED_BLUE_BLOCK.end());
    }
    return bytes;
}

std::vector<std::uint8_t> Texel(const DdsImage& image, int x, int y)
{
    // Rows hold width texels of 4 bytes each, so texel (1, 0) of a 2-wide image starts at byte 4;
    // there is no bounds check.
    const auto at = image.rgba.begin() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {at, at + 4};
}

using Bytes = std::vector<std::uint8_t>;

TEST(DdsReaderTest, ReadsUncompressedPixelsByTheirMasks)
{
    // 0x80FF0000 under the red mask 0x00FF0000 and the alpha mask 0xFF000000 decodes to red 255
    // and alpha 128, stored in R, G, B, A order.
    const Bytes file = Argb(2, 1, {0x80FF0000, 0xFF0000FF});
    DdsImage image;
    ASSERT_EQ(ReadDds(file.data(), file.size(), image), 0);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(Texel(image, 0, 0), (Bytes{255, 0, 0, 128}));
    EXPECT_EQ(Texel(image, 1, 0), (Bytes{0, 0, 255, 255}));
}

TEST(DdsReaderTest, PixelsWithoutAlphaAreOpaque)
{
    // The masks are the same as Argb's, alpha mask included, but the format flags are 0x40 instead
    // of 0x41, and alpha must come out 255.
    Bytes file = Header(1, 1, 0x40, 0, 32, 0xFF000000);
    file.insert(file.end(), {0x00, 0xFF, 0x00, 0x00});  // X8R8G8B8 green, junk in the unused byte
    DdsImage image;
    ASSERT_EQ(ReadDds(file.data(), file.size(), image), 0);
    EXPECT_EQ(Texel(image, 0, 0), (Bytes{0, 255, 0, 255}));
}

TEST(DdsReaderTest, DecodesDxtBlocks)
{
    DdsImage image;
    const Bytes dxt1 = Dxt("DXT1", 4, 4, 1);
    ASSERT_EQ(ReadDds(dxt1.data(), dxt1.size(), image), 0);
    EXPECT_EQ(Texel(image, 2, 0), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(Texel(image, 2, 3), (Bytes{255, 0, 0, 255}));

    for (const char* format : {"DXT3", "DXT5"}) {
        const Bytes file = Dxt(format, 4, 4, 1);
        ASSERT_EQ(ReadDds(file.data(), file.size(), image), 0) << format;
        EXPECT_EQ(Texel(image, 1, 2)[0], 255) << format;
    }
    // DXT5 interpolates alpha from the block's two values: every texel takes 0.
    const Bytes dxt5 = Dxt("DXT5", 4, 4, 1);
    // This same file already passed inside the loop above.
    ReadDds(dxt5.data(), dxt5.size(), image);
    EXPECT_EQ(Texel(image, 3, 3)[3], 0);
}

TEST(DdsReaderTest, SizeNotAMultipleOfFourNeedsWholeBlocks)
{
    DdsImage image;
    // 5x5 texels span two 4-texel blocks each way, so four blocks are needed. The output is still
    // cropped to 5 * 5 * 4 = 100 bytes, and three blocks are refused.
    const Bytes enough = Dxt("DXT1", 5, 5, 4);
    ASSERT_EQ(ReadDds(enough.data(), enough.size(), image), 0);
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.rgba.size(), 5u * 5u * 4u);
    const Bytes short1 = Dxt("DXT1", 5, 5, 3);
    EXPECT_EQ(ReadDds(short1.data(), short1.size(), image), -1);
}

TEST(DdsReaderTest, RefusesMalformedFiles)
{
    const auto cut = [](Bytes bytes, std::size_t drop) {
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    const auto patched = [](Bytes bytes, std::size_t at, std::uint32_t value) {
        PutU32(bytes, at, value);
        return bytes;
    };
    // This file is 128 header bytes plus 16 pixel bytes, 144 in all, so cutting 44 bytes leaves
    // 100 and splits the header.
    const Bytes argb = Argb(2, 2, {1, 2, 3, 4});
    Bytes wrongMagic = argb;
    wrongMagic[0] = 'X';
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"header cut short", cut(argb, argb.size() - 100)},
        {"pixels one byte short", cut(argb, 1)},
        {"no magic", wrongMagic},
        {"wrong header size", patched(argb, 4, 100)},
        {"wrong pixel format size", patched(argb, 76, 24)},
        {"zero width", patched(argb, 16, 0)},
        {"huge height", patched(argb, 12, 0x7FFFFFFF)},
        {"24-bit pixels", patched(argb, 88, 24)},
        {"no colour masks", patched(patched(patched(argb, 92, 0), 96, 0), 100, 0)},
        {"unknown block format", patched(Dxt("DXT1", 4, 4, 1), 84, FourCc("ATI2"))},
        {"DXT5 block cut short", cut(Dxt("DXT5", 4, 4, 1), 1)},
    };
    for (const auto& c : cases) {
        // Exactly sized copies: reading past the data shows up under the sanitizer.
        const auto data = std::make_unique<std::uint8_t[]>(c.file.size());
        std::copy(c.file.begin(), c.file.end(), data.get());
        DdsImage image;
        EXPECT_EQ(ReadDds(data.get(), c.file.size(), image), -1) << c.what;
        // A refused file must not leave partly decoded pixels behind.
        EXPECT_TRUE(image.rgba.empty()) << c.what;
    }
}

}  // namespace
