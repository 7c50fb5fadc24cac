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

}  // namespace kerravel
