/*
 * Checks the measurements of a planned glyph strip against the width and byte limits, and throws
 * when either is passed.
 */
#include "kerravel_strip_size.h"

#include <string>

#include "lec_errors.h"

namespace kerravel {

void CheckStripSize(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    if (width > kMaxStripWidth) {
        throw EKerravelError("The glyph strip of this font would be " + std::to_string(width) +
                             " pixels wide; the format holds at most " + std::to_string(kMaxStripWidth));
    }
    // An empty strip has no bytes to count, but its width has already been tested above.
    if (width <= 0 || height <= 0) {
        return;
    }
    // Each factor is below 2^31 and a pixel at most a few bytes: no overflow in 64 bits.
    const std::int64_t bytes = width * (height > kMaxStripBytes ? kMaxStripBytes + 1 : height) * bytesPerPixel;
    // The limit itself is allowed: 65536 x 1024 at one byte is exactly 67108864 and passes, while
    // one more row is refused.
    if (bytes > kMaxStripBytes) {
        throw EKerravelError("The glyph strip of this font would be too large (" + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels; a strip holds at most " + std::to_string(kMaxStripBytes) +
                             " bytes of pixels)");
    }
}

}  // namespace kerravel
