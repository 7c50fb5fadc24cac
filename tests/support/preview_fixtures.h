#pragma once
// Images and palettes for the preview tests, in which every pixel and entry differs from its
// neighbours so that a shifted or swapped byte shows.

#include <cstdint>

#include "lec_files.h"

namespace kerravel::testing {

// Pixels 1, 2, 3, ... so that each one shows a palette entry of its own.
inline TBMImage image(std::int32_t width, std::int32_t height, int bytesPerPixel) {
    TBMImage img;
    img.Width = width;
    img.Height = height;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bytesPerPixel);
    for (std::size_t i = 0; i < count; ++i) {
        img.Pixels.push_back(static_cast<std::uint8_t>(i + 1));
    }
    return img;
}

inline TPalette rampPalette() {
    TPalette p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = static_cast<std::uint8_t>(i * 5 + 3);
    }
    return p;
}

}  // namespace kerravel::testing
