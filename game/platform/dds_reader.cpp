/*
 * Decodes the top level of a DDS file into RGBA bytes. ReadDds checks the magic, the header and
 * pixel-format sizes and bounds the sides, then sends four-character-code files to the block
 * decoder and the rest to the masked 32-bit reader. Both readers check that the bytes after the
 * 128-byte header are enough before writing, and any failure leaves the image empty.
 */
#include "game/platform/dds_reader.h"

#include <squish.h>

#include <bit>
#include <cstring>

namespace {

constexpr std::size_t HEADER_SIZE = 128;  // the magic and the 124-byte header
constexpr std::uint32_t PIXEL_FORMAT_SIZE = 32;
constexpr std::uint32_t HAS_ALPHA = 0x1;
constexpr std::uint32_t HAS_FOURCC = 0x4;
constexpr std::uint32_t HAS_RGB = 0x40;
// Larger than any texture a renderer takes; bounds what a header can make us allocate.
constexpr std::uint32_t MAX_SIDE = 16384;

// Little-endian, whatever the host's byte order or alignment.
std::uint32_t ReadU32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Packs the code as ReadU32 packs file bytes, so it compares equal to the same four characters
// read from the header.
constexpr std::uint32_t FourCc(const char (&code)[5])
{
    return static_cast<std::uint32_t>(code[0]) | static_cast<std::uint32_t>(code[1]) << 8 |
           static_cast<std::uint32_t>(code[2]) << 16 | static_cast<std::uint32_t>(code[3]) << 24;
}

// One channel of a pixel by its mask, widened or narrowed to 8 bits.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    // Needs a nonzero mask and rounds to nearest: mask 0xF0 with field value 8 gives shift 4, top
    // 15, and (8*255+7)/15 = 136.
    const int shift = std::countr_zero(mask);
    // 64-bit, so value*255 cannot overflow for a 32-bit field.
    const std::uint64_t top = mask >> shift;
    const std::uint64_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
}

int ReadUncompressed(const std::uint8_t* header, const std::uint8_t* pixels, std::size_t available,
                     DdsImage& image)
{
    // The pixel format starts at offset 76: flags, then the code, bit count and the four masks.
    const std::uint32_t flags = ReadU32(header + 80);
    const std::uint32_t bitCount = ReadU32(header + 88);
    const std::uint32_t red = ReadU32(header + 92);
    const std::uint32_t green = ReadU32(header + 96);
    const std::uint32_t blue = ReadU32(header + 100);
    const std::uint32_t alpha = (flags & HAS_ALPHA) ? ReadU32(header + 104) : 0;
    // Colour masks must be nonzero because Channel divides by them.
    if (!(flags & HAS_RGB) || bitCount != 32 || red == 0 || green == 0 || blue == 0) {
        return -1;
    }
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    // Divides rather than multiplying; 10 bytes hold 2 pixels, so a 2x2 image is refused.
    if (available / 4 < count) {
        return -1;
    }
    image.rgba.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pixel = ReadU32(pixels + i * 4);
        std::uint8_t* out = &image.rgba[i * 4];
        out[0] = Channel(pixel, red);
        out[1] = Channel(pixel, green);
        out[2] = Channel(pixel, blue);
        out[3] = alpha ? Channel(pixel, alpha) : 255;
    }
    return 0;
}

int ReadCompressed(std::uint32_t fourCc, const std::uint8_t* blocks, std::size_t available, DdsImage& image)
{
    int squishFlags = 0;
    std::size_t blockSize = 16;
    if (fourCc == FourCc("DXT1")) {
        squishFlags = squish::kDxt1;
        // DXT1 blocks are 8 bytes; DXT3 and DXT5 keep 16.
        blockSize = 8;
    } else if (fourCc == FourCc("DXT3")) {
        squishFlags = squish::kDxt3;
    } else if (fourCc == FourCc("DXT5")) {
        squishFlags = squish::kDxt5;
    } else {
        return -1;
    }
    // Edge tiles take whole blocks: a 5x3 image needs 2*1 = 2.
    const std::size_t blockCount =
        static_cast<std::size_t>((image.width + 3) / 4) * static_cast<std::size_t>((image.height + 3) / 4);
    if (available / blockSize < blockCount) {
        return -1;
    }
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    squish::DecompressImage(image.rgba.data(), image.width, image.height, blocks, squishFlags);
    return 0;
}

}  // namespace

bool LooksLikeDds(const std::uint8_t* data, std::size_t size)
{
    return size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

int ReadDds(const std::uint8_t* data, std::size_t size, DdsImage& image)
{
    // Reset first, so a failure never leaves an earlier picture behind.
    image = DdsImage{};
    // Offset 4 holds the header's own size, 76 the pixel format's.
    if (!LooksLikeDds(data, size) || size < HEADER_SIZE || ReadU32(data + 4) != 124 ||
        ReadU32(data + 76) != PIXEL_FORMAT_SIZE) {
        return -1;
    }
    // Height comes before width in the header.
    const std::uint32_t height = ReadU32(data + 12);
    const std::uint32_t width = ReadU32(data + 16);
    // The side limit keeps the int casts and allocations bounded.
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) {
        return -1;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    const std::uint32_t formatFlags = ReadU32(data + 80);
    const int result = (formatFlags & HAS_FOURCC)
                           ? ReadCompressed(ReadU32(data + 84), data + HEADER_SIZE, size - HEADER_SIZE, image)
                           : ReadUncompressed(data, data + HEADER_SIZE, size - HEADER_SIZE, image);
    if (result != 0) {
        image = DdsImage{};
    }
    return result;
}
