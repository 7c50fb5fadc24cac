#pragma once
// An edited picture of a font's glyph strip coming back in: the mapping of its pixels onto the
// strip's values. Decoding the image file is the platform's; this works on the decoded pixels.

#include <cstdint>
#include <vector>

#include "lec_files.h"

namespace kerravel {

// A decoded image in one of the two forms image files hold.
struct TStripImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // Indexed: Indices holds one colour-table index per pixel and Colours the table. Otherwise
    // Colours holds one colour per pixel. Pixels run row by row from the top; colours are 0xRRGGBB.
    bool Indexed = false;
    std::vector<std::uint8_t> Indices;
    std::vector<std::uint32_t> Colours;
};

// The size an image must have to replace the document's strip: the strip's own.
struct TStripSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};
[[nodiscard]] TStripSize StripSizeOf(const TSFTFile& document);
// Refuses an image of any other size, naming both; a reader calls it with the size a file's header
// announces, before it decodes a pixel.
void CheckStripImageSize(const TStripSize& strip, std::int32_t width, std::int32_t height);

// The strip's new pixel values, row by row, from an image of exactly the strip's size. At 16 bits
// every pixel becomes the 5-6-5 of its colour. Otherwise an indexed image keeps its indices, and
// the colour of an RGB image becomes the index of the entry of `palette` that has it: the index
// the strip already has there when that entry has it, else the lowest. An image of another size,
// or with colours the palette lacks, is refused with a message that says where.
[[nodiscard]] std::vector<std::uint16_t> StripValuesFromImage(const TSFTFile& document, const TStripImage& image,
                                                              const TPalette& palette);

// The document's strip replaced by the image's pixels.
void ImportStripImage(TSFTFile& document, const TStripImage& image, const TPalette& palette);

}  // namespace kerravel
