#pragma once
// Reading an edited picture of a glyph strip: BMP (8-bit indexed, 16-bit, 24- and 32-bit) and PNG
// (indexed or not) through Qt's image readers.

#include <string>

#include "kerravel_strip_image.h"

namespace kerravel {

// The image in the file. An indexed image (a palette PNG, a BMP of up to 8 bits) keeps its
// indices and colour table; any other comes as colours, alpha left out. A file that cannot be
// opened fails as "Cannot open"; one cut short, or of another kind, fails with its name.
[[nodiscard]] TStripImage ReadStripImage(const std::string& path);
// The same for an image that is to replace a strip of that size: an image whose header announces
// another size is refused as CheckStripImageSize refuses it, before any pixel is decoded, and no
// reader allocates more than that strip decoded would take.
[[nodiscard]] TStripImage ReadStripImage(const std::string& path, const TStripSize& expected);

}  // namespace kerravel
