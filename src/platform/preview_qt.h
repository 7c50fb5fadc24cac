#pragma once
// The shown picture made from a preview bitmap.

#include <QImage>

#include "kerravel_preview.h"

namespace kerravel {

// A null image when the preview is empty or cannot be read as a BMP.
[[nodiscard]] QImage PreviewToImage(const TPreview& preview);

}  // namespace kerravel
