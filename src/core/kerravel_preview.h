#pragma once
// The preview bitmaps (in-memory BMP images of image 0) and the exported BMP file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lec_files.h"

namespace kerravel {

// The shown picture: an in-memory BMP file image, 8 or 16 bits per pixel.
struct TPreview {
    std::int32_t BitsPerPixel = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Bytes;
};

// 1078-byte header with the palette as colour table, rows bottom-up, stride a multiple of 4.
[[nodiscard]] TPreview Preview8Bit(const TBMImageView& image, const TPalette& palette);
// 122-byte BITMAPV4 header, BI_BITFIELDS 5-6-5, rows bottom-up.
[[nodiscard]] TPreview Preview16Bit(const TBMImageView& image);
// The preview of the document's image 0: none without a document or when its BitsPerPixel is
// neither 8 nor 16. A missing image 0 throws the list error.
[[nodiscard]] std::optional<TPreview> BuildPreview(const TSFTFile* document, const TPalette& palette);

// "msgfont.sft" -> "msgfont.bmp"; "my.font.sft" -> "my.bmp"; no dot -> ".bmp".
[[nodiscard]] std::string SuggestedExportName(const std::string& fileName);
// The Windows BMP of the shown picture: 8 bits with rows at 1078, 16 bits with three masks and
// rows at 66. Written through a temporary file; an empty picture (no pixels) writes nothing.
void ExportBitmap(const TPreview& picture, const std::string& path);
// The same file as ExportBitmap of the image's preview in `palette`, written a block of rows at a
// time without making the preview: it needs no more memory than the image. Refused as the preview
// would be; an image without pixels or neither 8 nor 16 bits per pixel writes nothing.
void ExportImageBitmap(const TBMImageView& image, std::int32_t bitsPerPixel, const TPalette& palette,
                       const std::string& path);

}  // namespace kerravel
