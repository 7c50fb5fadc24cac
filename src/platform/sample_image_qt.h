#pragma once
// A picture of pixels as the bytes of a PNG file, through Qt's image writer.

#include <cstdint>
#include <vector>

#include "kerravel_workbench.h"

namespace kerravel {

// The picture with each pixel a square of scale x scale, in its colours, as a PNG file's bytes.
[[nodiscard]] std::vector<std::uint8_t> PngOfPicture(const TPixelSource& picture, std::int32_t scale);

}  // namespace kerravel
