#include "preview_qt.h"

#include <limits>

namespace kerravel {

QImage PreviewToImage(const TPreview& preview) {
    QImage image;
    // The length is passed on as an int, so a size beyond that range must be refused before the
    // cast below.
    if (preview.Bytes.empty() || preview.Bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return image;
    }
    if (!image.loadFromData(preview.Bytes.data(), static_cast<int>(preview.Bytes.size()), "BMP")) {
        return QImage();
    }
    return image;
}

}  // namespace kerravel
