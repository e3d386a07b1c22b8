#pragma once
// Little helpers for the replay bytes: unsigned LEB128 varints, zigzag for
// signed values, fixed little-endian words. The reader never reads past its
// span: every call says whether it could.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ByteWriter {
public:
    void Byte(std::uint8_t value) { bytes.push_back(value); }
    void Varint(std::uint64_t value);
    void Signed(std::int64_t value);
    void Fixed32(std::uint32_t value);
    void Fixed64(std::uint64_t value);

    std::vector<std::uint8_t> bytes;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    bool Byte(std::uint8_t& value);
    // False past the end or for a varint longer than 64 bits.
    bool Varint(std::uint64_t& value);
    bool Signed(std::int64_t& value);
    bool Fixed32(std::uint32_t& value);
    bool Fixed64(std::uint64_t& value);

    std::size_t Offset() const { return offset; }
    std::size_t Left() const { return bytes.size() - offset; }

private:
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};
