#pragma once
// A reader of DDS files, which SDL2_image cannot load: uncompressed 32-bit
// pixels and DXT1/3/5 blocks, top level only (the renderer makes no mipmaps).
#include <cstddef>
#include <cstdint>
#include <vector>

struct DdsImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // four bytes a pixel, R G B A, rows top down
};

// True when data starts like a DDS file.
bool LooksLikeDds(const std::uint8_t* data, std::size_t size);
// Decodes the file held in data[0..size). 0 on success; -1 for a malformed,
// truncated or unsupported file, in which case nothing past size was read.
int ReadDds(const std::uint8_t* data, std::size_t size, DdsImage& image);
