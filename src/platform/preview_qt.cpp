#include "preview_qt.h"

namespace kerravel {

QImage PreviewToImage(const TPreview& preview) {
    QImage image;
    if (preview.Bytes.empty()) {
        return image;
    }
    if (!image.loadFromData(preview.Bytes.data(), static_cast<int>(preview.Bytes.size()), "BMP")) {
        return QImage();
    }
    return image;
}

}  // namespace kerravel
