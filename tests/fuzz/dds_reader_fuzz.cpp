// The DDS reader on any bytes: no read past the input, and a success gives a
// picture of the size its header names.
#include <cstdint>
#include <cstdlib>

#include "game/platform/dds_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DdsImage image;
    if (ReadDds(data, size, image) == 0) {
        if (image.width <= 0 || image.height <= 0 ||
            image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            std::abort();
    } else if (image.width != 0 || image.height != 0 || !image.rgba.empty()) {
        std::abort();
    }
    return 0;
}
