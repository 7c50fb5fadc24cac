/*
 * Colours a pixel source row by row into a 32-bit image, enlarges it by a whole factor and encodes
 * it as PNG in memory.
 */
#include "sample_image_qt.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "lec_errors.h"

namespace kerravel {

std::vector<std::uint8_t> PngOfPicture(const TPixelSource& picture, std::int32_t scale) {
    if (picture.Empty() || scale < 1) {
        throw EKerravelError("There is no picture to write");
    }
    // Qt signals a failed allocation by a null image, not an exception.
    QImage image(picture.Width, picture.Height, QImage::Format_RGB32);
    if (image.isNull()) {
        throw EOutOfMemory();
    }
    for (std::int32_t y = 0; y < picture.Height; ++y) {
        PixelColours(picture, 0, y, picture.Width, 1, reinterpret_cast<std::uint32_t*>(image.scanLine(y)), 0, 0xFF000000U);
    }
    // A 10 x 16 picture at scale 3 becomes 30 x 48.
    if (scale > 1) {
        // Each pixel a square: never smoothed.
        image = image.scaled(picture.Width * scale, picture.Height * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (image.isNull()) {
            throw EOutOfMemory();
        }
    }
    QByteArray bytes;
    // The buffer writes into bytes without owning it, so bytes must outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw EKerravelError("The picture could not be made into a PNG image");
    }
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace kerravel
