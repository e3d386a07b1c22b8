/*
 * Encodes and decodes the replay's primitive values: ByteWriter appends to its byte vector, and
 * ByteReader advances an offset through a span, returning false rather than reading past the end.
 * Each reader call must mirror the writer call of the same name and order.
 */
#include "game/replay/byte_codec.h"

void ByteWriter::Varint(std::uint64_t value)
{
    // Seven bits per byte, low bits first, with the high bit set on all but the last byte: 300
    // becomes 0xAC 0x02.
    while (value >= 0x80) {
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void ByteWriter::Signed(std::int64_t value)
{
    const auto u = static_cast<std::uint64_t>(value);
    // Zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3, so small values of either sign stay one byte.
    Varint((u << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
}

void ByteWriter::Fixed32(std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void ByteWriter::Fixed64(std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool ByteReader::Byte(std::uint8_t& value)
{
    if (offset >= bytes.size())
        return false;
    value = bytes[offset++];
    return true;
}

bool ByteReader::Varint(std::uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        std::uint8_t b = 0;
        if (!Byte(b))
            return false;
        // The tenth byte may only hold the top bit of 64.
        if (shift == 63 && b > 1)
            return false;
        value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return true;
    }
    return false;
}

bool ByteReader::Signed(std::int64_t& value)
{
    std::uint64_t u = 0;
    if (!Varint(u))
        return false;
    // Undoes the zigzag: ~(u & 1) + 1 is all ones when the low bit is set, so 1 decodes to -1 and
    // 2 decodes to 1.
    value = static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
    return true;
}

bool ByteReader::Fixed32(std::uint32_t& value)
{
    if (Left() < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[offset++]) << (8 * i);
    return true;
}

bool ByteReader::Fixed64(std::uint64_t& value)
{
    if (Left() < 8)
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(bytes[offset++]) << (8 * i);
    return true;
}
