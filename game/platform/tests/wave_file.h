#pragma once
// Sound files for tests, made on the spot: nothing to ship, any length.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

constexpr int TEST_WAVE_RATE = 44100;

// A mono 16-bit tone of `frames` samples at TEST_WAVE_RATE, in RIFF/WAVE form
// whatever the file is called.
inline void WriteTone(const std::filesystem::path& path, int frames)
{
    std::ofstream out(path, std::ios::binary);
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames) * 2;
    out.write("RIFF", 4);
    put(36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(TEST_WAVE_RATE, 4);
    put(TEST_WAVE_RATE * 2, 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(dataBytes, 4);
    for (int i = 0; i < frames; ++i)
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.06))), 2);
}
