/*
 * Turns top-down pixel rows into Windows BMP bytes, either as a complete picture in memory or as a
 * file. layoutOf checks an image first, and its row sizes then drive the buffer sizes and the
 * placing of rows. A 16-bit picture in memory has a longer header than the exported file, so
 * exporting replaces the header and keeps the padded rows as they are. Both exports take their
 * header from exportHeader, which keeps their files alike whether or not a picture was built
 * before.
 */
#include "kerravel_preview.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// The masks lie inside these 108 bytes at file offset 54, the same offset at which they follow a
// 40-byte header. That is why putMasks gets the same position in both 16-bit forms.
constexpr std::size_t kV4HeaderSize = 108;
constexpr std::size_t kColourTableSize = 256 * 4;
constexpr std::size_t kPreview8RowsAt = kFileHeaderSize + kInfoHeaderSize + kColourTableSize;  // 1078
constexpr std::size_t kPreview16RowsAt = kFileHeaderSize + kV4HeaderSize;                       // 122
// The extra 12 bytes are the three 4-byte colour masks: 14 + 40 + 12 = 66.
constexpr std::size_t kExport16RowsAt = kFileHeaderSize + kInfoHeaderSize + 12;                 // 66
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kMaskRed = 0xF800;
constexpr std::uint32_t kMaskGreen = 0x07E0;
constexpr std::uint32_t kMaskBlue = 0x001F;
// Rows of an image are gathered into blocks of this size on their way to the file.
constexpr std::size_t kExportBlockSize = 64 * 1024;
// 96 dots per inch, in pixels per metre.
constexpr std::uint32_t kPixelsPerMetre = 3780;

// BMP fields are little-endian, so the low byte goes first. Neither this nor putU32 grows the
// vector: the caller must have sized it beyond the field.
void putU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    SetInt32LE(bytes.data() + at, static_cast<std::int32_t>(value));
}

std::uint32_t getU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(GetInt32LE(bytes.data() + at));
}

struct TRowLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t rowBytes = 0;  // bytes of one image row
    std::size_t stride = 0;    // bytes of one stored row, a multiple of 4
};

// A negative width or height is an image without pixels. Pixels shorter than the size announces
// fail as a short read: nothing outside the buffer is ever touched.
TRowLayout layoutOf(const TBMImageView& image, std::size_t bytesPerPixel, std::size_t headerSize) {
    TRowLayout layout;
    if (image.Width <= 0 || image.Height <= 0) {
        // The all-zero layout gives a preview that is a header with no rows, and it tells
        // ExportImageBitmap to write no file.
        return layout;
    }
    layout.width = image.Width;
    layout.height = image.Height;
    layout.rowBytes = static_cast<std::size_t>(image.Width) * bytesPerPixel;
    // Rounds up to the next multiple of 4: 5 pixels at 8 bits take 5 bytes and are stored in 8,
    // while 4 pixels stay at 4.
    layout.stride = (layout.rowBytes + 3) & ~static_cast<std::size_t>(3);
    // The source rows are packed without padding, so the check uses rowBytes and not the stride.
    // It is computed in 64 bits because the height multiplies it.
    const std::uint64_t needed = static_cast<std::uint64_t>(layout.rowBytes) * static_cast<std::uint64_t>(image.Height);
    if (image.Pixels.size() < needed) {
        throw EReadError();
    }
    // A BMP holds its size in a 32-bit field, and the later casts to that width rely on this
    // limit. Exports pass the preview's header size too, so at 16 bits 122 bytes are counted
    // although the exported header takes 66.
    const std::uint64_t total = headerSize + static_cast<std::uint64_t>(layout.stride) * static_cast<std::uint64_t>(image.Height);
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        throw EOutOfMemory();
    }
    return layout;
}

// `fileSize`: the whole file's, which may be more than the bytes given here.
void putFileHeader(std::vector<std::uint8_t>& bytes, std::uint32_t rowsAt, std::size_t fileSize) {
    // Bytes 6 to 9 are not written here; they stay 0 because the callers hand over a zero-filled
    // buffer.
    bytes[0] = 'B';
    bytes[1] = 'M';
    putU32(bytes, 2, static_cast<std::uint32_t>(fileSize));
    putU32(bytes, 10, rowsAt);
}

void putInfoHeader(std::vector<std::uint8_t>& bytes, std::uint32_t headerSize, std::int32_t width,
                   std::int32_t height, std::uint16_t bitsPerPixel, std::uint32_t compression) {
    putU32(bytes, 14, headerSize);
    putU32(bytes, 18, static_cast<std::uint32_t>(width));
    // A positive height declares the rows as bottom-up, which is the order putRowsBottomUp and
    // ExportImageBitmap store them in.
    putU32(bytes, 22, static_cast<std::uint32_t>(height));
    putU16(bytes, 26, 1);
    putU16(bytes, 28, bitsPerPixel);
    // The fields from offset 34 on are left at 0 in a preview; exportHeader fills in some of them
    // for a file.
    putU32(bytes, 30, compression);
}

void putMasks(std::vector<std::uint8_t>& bytes, std::size_t at) {
    putU32(bytes, at, kMaskRed);
    putU32(bytes, at + 4, kMaskGreen);
    putU32(bytes, at + 8, kMaskBlue);
}

// Stored row k holds image row height - 1 - k; padding stays 0.
void putRowsBottomUp(std::vector<std::uint8_t>& bytes, std::size_t rowsAt, const TRowLayout& layout,
                     const std::uint8_t* pixels) {
    // With a height of 3, image row 0 goes to stored row 2 and image row 2 to stored row 0.
    for (std::int32_t r = 0; r < layout.height; ++r) {
        const std::size_t stored = static_cast<std::size_t>(layout.height - 1 - r);
        // The target advances by the padded stride and the source by rowBytes. Copying only
        // rowBytes leaves the padding as the buffer was created.
        std::memcpy(bytes.data() + rowsAt + stored * layout.stride,
                    pixels + static_cast<std::size_t>(r) * layout.rowBytes, layout.rowBytes);
    }
}

// The palette as a BMP colour table: blue, green, red, zero.
void putColourTable(std::uint8_t* table, const TPalette& palette) {
    for (std::size_t i = 0; i < 256; ++i) {
        // The palette has three bytes per colour with red first, the table four with blue first:
        // entry 1 is read from bytes 3 to 5 and written to bytes 4 to 7.
        table[4 * i] = palette[3 * i + 2];
        table[4 * i + 1] = palette[3 * i + 1];
        table[4 * i + 2] = palette[3 * i];
        table[4 * i + 3] = 0;
    }
}

// Everything of an exported BMP before its rows: the colour table (1024 bytes) of an 8-bit one,
// the masks of a 16-bit one.
std::vector<std::uint8_t> exportHeader(bool eightBit, std::uint32_t width, std::uint32_t height, std::size_t rowsSize,
                                       const std::uint8_t* colourTable) {
    const std::size_t rowsAt = eightBit ? kPreview8RowsAt : kExport16RowsAt;
    std::vector<std::uint8_t> bytes(rowsAt, 0);
    // The size counts the rows as well, although the returned vector ends where they begin; the
    // caller has to write exactly rowsSize bytes after it.
    putFileHeader(bytes, static_cast<std::uint32_t>(rowsAt), rowsAt + rowsSize);
    putInfoHeader(bytes, kInfoHeaderSize, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                  eightBit ? 8 : 16, eightBit ? 0 : kBitFields);
    putU32(bytes, 34, static_cast<std::uint32_t>(rowsSize));
    putU32(bytes, 38, kPixelsPerMetre);
    putU32(bytes, 42, kPixelsPerMetre);
    if (eightBit) {
        putU32(bytes, 46, 256);
        // Copies 1024 bytes, so an 8-bit call needs a real table; a 16-bit call may pass null
        // because this branch is then skipped.
        std::copy(colourTable, colourTable + kColourTableSize, bytes.begin() + kFileHeaderSize + kInfoHeaderSize);
    } else {
        putMasks(bytes, kFileHeaderSize + kInfoHeaderSize);
    }
    return bytes;
}

// Allocates header and rows together, filled with 0, and writes only the file header. It has to
// run before the other put functions, which index into this buffer. The padding and unset header
// fields keep the 0 given here.
TPreview makePreview(std::int32_t bitsPerPixel, const TRowLayout& layout, std::size_t rowsAt) {
    TPreview preview;
    preview.BitsPerPixel = bitsPerPixel;
    preview.Width = layout.width;
    preview.Height = layout.height;
    preview.Bytes.assign(rowsAt + layout.stride * static_cast<std::size_t>(layout.height), 0);
    putFileHeader(preview.Bytes, static_cast<std::uint32_t>(rowsAt), preview.Bytes.size());
    return preview;
}

}  // namespace

TPreview Preview8Bit(const TBMImageView& image, const TPalette& palette) {
    const TRowLayout layout = layoutOf(image, 1, kPreview8RowsAt);
    TPreview preview = makePreview(8, layout, kPreview8RowsAt);
    auto& bytes = preview.Bytes;
    putInfoHeader(bytes, kInfoHeaderSize, layout.width, layout.height, 8, 0);
    putColourTable(bytes.data() + kFileHeaderSize + kInfoHeaderSize, palette);
    putRowsBottomUp(bytes, kPreview8RowsAt, layout, image.Pixels.data());
    return preview;
}

TPreview Preview16Bit(const TBMImageView& image) {
    const TRowLayout layout = layoutOf(image, 2, kPreview16RowsAt);
    TPreview preview = makePreview(16, layout, kPreview16RowsAt);
    auto& bytes = preview.Bytes;
    putInfoHeader(bytes, kV4HeaderSize, layout.width, layout.height, 16, kBitFields);
    // Offset 54 is still within the 108-byte header, so the masks do not reach the rows at 122.
    putMasks(bytes, kFileHeaderSize + kInfoHeaderSize);
    putRowsBottomUp(bytes, kPreview16RowsAt, layout, image.Pixels.data());
    return preview;
}

std::optional<TPreview> BuildPreview(const TSFTFile* document, const TPalette& palette) {
    if (document == nullptr) {
        return std::nullopt;
    }
    const std::int32_t bitsPerPixel = document->BMHeader.BitsPerPixel();
    if (bitsPerPixel != 8 && bitsPerPixel != 16) {
        return std::nullopt;
    }
    // Image 0 is fetched only after the depth is accepted, so a document of another depth gives no
    // preview even when its list is empty.
    const TBMImageView image = document->Images.Get(0);
    return bitsPerPixel == 8 ? Preview8Bit(image, palette) : Preview16Bit(image);
}

std::string SuggestedExportName(const std::string& fileName) {
    // The folder is cut off before the search, so a dot in a directory name does not shorten the
    // result.
    const std::string name = ExtractFileName(fileName);
    const auto dot = name.find('.');
    // A name without any dot leaves nothing before it.
    return (dot == std::string::npos ? std::string() : name.substr(0, dot)) + ".bmp";
}

void ExportBitmap(const TPreview& picture, const std::string& path) {
    // A picture without pixels is an empty picture: no file is worth writing for it.
    if ((picture.BitsPerPixel != 8 && picture.BitsPerPixel != 16) || picture.Width <= 0 || picture.Height <= 0) {
        return;
    }
    const bool eightBit = picture.BitsPerPixel == 8;
    const std::size_t previewRowsAt = eightBit ? kPreview8RowsAt : kPreview16RowsAt;
    const auto& source = picture.Bytes;
    // This keeps the header and colour table reads below within the buffer, and the subtraction
    // for rowsSize from wrapping around.
    if (source.size() < previewRowsAt) {
        throw EKerravelError("Invalid picture");
    }
    const std::size_t rowsSize = source.size() - previewRowsAt;
    // Width and height come from the picture's own header at offsets 18 and 22; the struct's
    // fields only decided whether there is anything to write.
    const std::vector<std::uint8_t> header =
        exportHeader(eightBit, getU32(source, 18), getU32(source, 22), rowsSize,
                     eightBit ? source.data() + kFileHeaderSize + kInfoHeaderSize : nullptr);
    // The rows go from the picture straight to the file: a second picture would double the peak.
    TSafeFileWriter writer(path);
    writer.Write(header.data(), header.size());
    writer.Write(source.data() + previewRowsAt, rowsSize);
    // Commit has to follow the last Write, since the file is built under a temporary name until
    // then.
    writer.Commit();
}

void ExportImageBitmap(const TBMImageView& image, std::int32_t bitsPerPixel, const TPalette& palette,
                       const std::string& path) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16) {
        return;
    }
    const bool eightBit = bitsPerPixel == 8;
    // Refused as its preview would be.
    const TRowLayout layout = layoutOf(image, eightBit ? 1 : 2, eightBit ? kPreview8RowsAt : kPreview16RowsAt);
    // Returning before the writer is created means that an image without pixels leaves the file
    // system alone.
    if (layout.height == 0) {
        return;
    }
    std::array<std::uint8_t, kColourTableSize> colours{};
    if (eightBit) {
        putColourTable(colours.data(), palette);
    }
    const std::size_t rowsSize = layout.stride * static_cast<std::size_t>(layout.height);
    const std::vector<std::uint8_t> header =
        exportHeader(eightBit, static_cast<std::uint32_t>(layout.width), static_cast<std::uint32_t>(layout.height),
                     rowsSize, eightBit ? colours.data() : nullptr);
    TSafeFileWriter writer(path);
    writer.Write(header.data(), header.size());
    // Rows bottom-up, gathered into blocks: a strip one pixel wide has millions of 4-byte rows.
    std::vector<std::uint8_t> block(std::max(layout.stride, kExportBlockSize), 0);
    std::size_t filled = 0;
    for (std::int32_t stored = 0; stored < layout.height; ++stored) {
        // Flushes when the next row would not fit. With a stride of 4 a block takes 16384 rows;
        // with a stride above 64 KiB the block is exactly one row. The first pass never flushes,
        // because the block holds at least one stride.
        if (filled + layout.stride > block.size()) {
            writer.Write(block.data(), filled);
            filled = 0;
        }
        const std::size_t row = static_cast<std::size_t>(layout.height - 1 - stored);
        std::memcpy(block.data() + filled, image.Pixels.data() + row * layout.rowBytes, layout.rowBytes);
        // Clears the 0 to 3 padding bytes, so that the rows match those of a preview byte for
        // byte.
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(filled + layout.rowBytes),
                  block.begin() + static_cast<std::ptrdiff_t>(filled + layout.stride), 0);
        filled += layout.stride;
    }
    // The loop leaves the last block unwritten, and it holds at least one row since the height is
    // above 0.
    writer.Write(block.data(), filled);
    writer.Commit();
}

}  // namespace kerravel
