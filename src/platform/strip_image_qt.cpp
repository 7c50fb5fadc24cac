#include "strip_image_qt.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>

#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

constexpr std::uint64_t kMaxImageBytes = std::uint64_t{256} << 20;

// Least significant byte first: 78 56 34 12 gives 0x12345678. The caller must have made sure that
// four bytes exist from the given offset.
std::uint32_t little32(const QByteArray& bytes, int at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

// Qt's BMP reader takes a file cut short and leaves the missing rows blank, which an import would
// take for pixels: an uncompressed BMP must hold every row its header announces.
void checkBmpRows(const QByteArray& bytes) {
    // The last field read starts at offset 30 and is 4 bytes long, so 34 bytes cover every read
    // below.
    constexpr int kHeaderBytes = 34;
    if (bytes.size() < kHeaderBytes) {
        throw EReadError();
    }
    const std::uint32_t compression = little32(bytes, 30);
    if (compression != 0 && compression != 3 && compression != 6) {
        return;  // run-length coded rows have no fixed length
    }
    const std::uint64_t rowsAt = little32(bytes, 10);
    const auto width = static_cast<std::int32_t>(little32(bytes, 18));
    const auto height = static_cast<std::int32_t>(little32(bytes, 22));
    const std::uint32_t bitsPerPixel = little32(bytes, 28) & 0xFFFF;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4 = 32
    // bytes. The width is widened before it is negated because the lowest 32-bit value has no
    // positive counterpart.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width < 0 ? -std::int64_t{width} : width) * bitsPerPixel + 31) / 32 * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -std::int64_t{height} : height);
    const auto size = static_cast<std::uint64_t>(bytes.size());
    // The offset is tested first so that the subtraction cannot wrap, and dividing by the stride
    // avoids a product of rows and stride that could overflow.
    if (rowsAt > size || (stride != 0 && rows > (size - rowsAt) / stride)) {
        throw EReadError();
    }
}

// Qt's readers allocate in MiB: room for the strip decoded at the widest pixels they make (64-bit
// RGBA, from a 16-bit PNG), so that no reader can be led to allocate beyond the strip's size.
int allocationLimitFor(const TStripSize& strip) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::max(strip.Width, 0)) *
                                static_cast<std::uint64_t>(std::max(strip.Height, 0)) * 8;
    return static_cast<int>((bytes >> 20) + 1);
}

TStripImage readStripImage(const std::string& path, const std::optional<TStripSize>& expected) {
    const std::string name = MessageFileName(path);
    // Qt's readers get the bytes, never the path.
    const std::vector<std::uint8_t> read = ReadWholeFile(path, kMaxImageBytes, "an image of a glyph strip");
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(read.data()), static_cast<qsizetype>(read.size()));

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader imageReader(&buffer);
    const QByteArray format = imageReader.format();
    if (format != "bmp" && format != "png") {
        throw EKerravelError(name + " is neither a BMP nor a PNG image");
    }
    if (format == "bmp") {
        checkBmpRows(bytes);
    }
    if (expected) {
        imageReader.setAllocationLimit(allocationLimitFor(*expected));
        // The header's size is refused before a pixel is decoded. A reader that cannot tell it
        // decodes within the limit, and the size it decoded is refused the same way.
        // Qt's BMP reader gives a top-down bitmap's height as the header has it, negative.
        const QSize announced = imageReader.size();
        if (announced.width() >= 0 && announced.height() != -1) {
            CheckStripImageSize(*expected, announced.width(), std::abs(announced.height()));
        }
    }
    QImage image = imageReader.read();
    if (image.isNull()) {
        throw EKerravelError(name + " cannot be read as an image: " + imageReader.errorString().toStdString());
    }
    if (expected) {
        CheckStripImageSize(*expected, image.width(), image.height());
    }

    TStripImage strip;
    strip.Width = image.width();
    strip.Height = image.height();
    const std::size_t width = static_cast<std::size_t>(strip.Width);
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        image = image.convertToFormat(QImage::Format_Indexed8);  // the same indices, a byte each
    }
    if (image.format() == QImage::Format_Indexed8) {
        strip.Indexed = true;
        for (const QRgb colour : image.colorTable()) {
            strip.Colours.push_back(colour & 0xFFFFFF);
        }
        strip.Indices.reserve(width * static_cast<std::size_t>(strip.Height));
        for (int y = 0; y < strip.Height; ++y) {
            const uchar* row = image.constScanLine(y);
            strip.Indices.insert(strip.Indices.end(), row, row + width);
        }
        return strip;
    }
    // Colours as stored, not weighed by their alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);
    strip.Colours.reserve(width * static_cast<std::size_t>(strip.Height));
    for (int y = 0; y < strip.Height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (std::size_t x = 0; x < width; ++x) {
            strip.Colours.push_back(row[x] & 0xFFFFFF);
        }
    }
    return strip;
}

}  // namespace

TStripImage ReadStripImage(const std::string& path) { return readStripImage(path, std::nullopt); }

TStripImage ReadStripImage(const std::string& path, const TStripSize& expected) {
    return readStripImage(path, expected);
}

}  // namespace kerravel
