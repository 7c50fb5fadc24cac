// The palette loaders of binary files made by other programs: Photoshop colour tables and the
// colour tables of Windows bitmaps and PNG images. Each size is checked against what the file
// still holds before anything is read.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kerravel_palette.h"
#include "lec_errors.h"
#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

TPaletteLoadResult notLoaded(const std::string& message) { return TPaletteLoadResult{false, message, std::string()}; }

TPaletteLoadResult loaded(const std::string& fileName, int count) {
    return TPaletteLoadResult{true, std::string(), count < 256 ? FewerColoursNotice(fileName, count) : std::string(),
                              count};
}

std::string byteOf(const std::string& fileName, std::uint64_t at) {
    return fileName + ", byte " + std::to_string(at) + ": ";
}

// The next `byteCount` bytes, which begin at byte `at` of the file, must be there.
void require(const TFileReader& reader, std::uint64_t byteCount, const std::string& fileName, std::uint64_t at) {
    if (reader.Remaining() < byteCount) {
        throw EReadError(byteOf(fileName, at) + "Read beyond end of file");
    }
}

std::vector<std::uint8_t> readBytes(TFileReader& reader, std::size_t byteCount) {
    std::vector<std::uint8_t> bytes(byteCount);
    reader.Read(bytes.data(), bytes.size());
    return bytes;
}

void skip(TFileReader& reader, std::uint64_t byteCount) {
    std::array<std::uint8_t, 4096> chunk{};
    while (byteCount > 0) {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(byteCount, chunk.size()));
        reader.Read(chunk.data(), size);
        byteCount -= size;
    }
}

std::uint32_t uint16LE(const std::uint8_t* bytes) { return bytes[0] | (static_cast<std::uint32_t>(bytes[1]) << 8); }

std::uint32_t uint32LE(const std::uint8_t* bytes) { return uint16LE(bytes) | (uint16LE(bytes + 2) << 16); }

std::uint32_t uint32BE(const std::uint8_t* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

}  // namespace

TPaletteLoadResult LoadACTPalette(const std::string& path, TPalette& palette) {
    TFileReader reader(path);
    const std::string name = ExtractFileName(path);
    const std::uint64_t size = reader.Remaining();
    if (size != kPaletteSize && size != kPaletteSize + 4) {
        return notLoaded(name + " is not a Photoshop palette: it holds " + std::to_string(size) +
                         " bytes, not 768 or 772");
    }
    TPalette parsed{};
    reader.Read(parsed.data(), parsed.size());
    std::uint32_t count = 256;
    if (size > kPaletteSize) {
        const std::vector<std::uint8_t> tail = readBytes(reader, 4);
        count = (static_cast<std::uint32_t>(tail[0]) << 8) | tail[1];
        if (count < 1 || count > 256) {
            return notLoaded(byteOf(name, kPaletteSize) + std::to_string(count) +
                             " is not a colour count from 1 to 256");
        }
    }
    // The table is always 256 entries long; those past the count are not colours of the palette.
    std::fill(parsed.begin() + 3 * count, parsed.end(), std::uint8_t{0});
    palette = parsed;
    return loaded(name, static_cast<int>(count));
}

// The file header (14 bytes), then the size of the information header that follows it: 12 for
// the old one with a table of 3-byte entries, 40 and more for those with 4-byte entries and a
// count of colours used; the table follows the information header.
TPaletteLoadResult LoadBitmapPalette(const std::string& path, TPalette& palette) {
    TFileReader reader(path);
    const std::string name = ExtractFileName(path);
    if (reader.Remaining() < 2 || readBytes(reader, 2) != std::vector<std::uint8_t>{'B', 'M'}) {
        return notLoaded(name + " is not a Windows bitmap");
    }
    require(reader, 16, name, 2);
    const std::vector<std::uint8_t> head = readBytes(reader, 16);
    const std::uint32_t headerSize = uint32LE(&head[12]);
    std::uint32_t bits = 0;
    std::uint32_t used = 0;
    std::size_t entrySize = 4;
    if (headerSize == 12) {
        require(reader, 8, name, 18);
        const std::vector<std::uint8_t> info = readBytes(reader, 8);
        bits = uint16LE(&info[6]);
        entrySize = 3;
    } else if (headerSize >= 40) {
        require(reader, 36, name, 18);
        const std::vector<std::uint8_t> info = readBytes(reader, 36);
        bits = uint16LE(&info[10]);
        used = uint32LE(&info[28]);
        require(reader, headerSize - 40u, name, 54);
        skip(reader, headerSize - 40u);
    } else {
        return notLoaded(byteOf(name, 14) + "a bitmap header of " + std::to_string(headerSize) +
                         " bytes is not one Kerravel reads");
    }
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        return notLoaded(name + " is not an indexed bitmap: it has " + std::to_string(bits) + " bits per pixel");
    }
    const std::uint32_t most = 1u << bits;
    if (used > most) {
        return notLoaded(byteOf(name, 46) + std::to_string(used) + " colours do not fit " + std::to_string(bits) +
                         " bits per pixel");
    }
    const std::uint32_t count = used == 0 ? most : used;
    const std::uint64_t tableAt = 14u + static_cast<std::uint64_t>(headerSize);
    require(reader, std::uint64_t{count} * entrySize, name, tableAt);
    const std::vector<std::uint8_t> table = readBytes(reader, count * entrySize);
    TPalette parsed{};
    for (std::size_t i = 0; i < count; ++i) {
        // Stored blue, green, red.
        parsed[3 * i] = table[i * entrySize + 2];
        parsed[3 * i + 1] = table[i * entrySize + 1];
        parsed[3 * i + 2] = table[i * entrySize];
    }
    palette = parsed;
    return loaded(name, static_cast<int>(count));
}

// The signature, then chunks of a big-endian length, a four-letter type, the data and a CRC:
// IHDR first, PLTE before the image data. The CRCs are not checked: a damaged palette shows in
// the grid at once.
TPaletteLoadResult LoadPNGPalette(const std::string& path, TPalette& palette) {
    static const std::vector<std::uint8_t> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
    static constexpr std::uint32_t kMaxChunk = 0x7FFFFFFF;
    TFileReader reader(path);
    const std::string name = ExtractFileName(path);
    if (reader.Remaining() < kSignature.size() || readBytes(reader, kSignature.size()) != kSignature) {
        return notLoaded(name + " is not a PNG image");
    }
    std::uint64_t at = kSignature.size();
    for (;;) {
        if (at > kSignature.size() && reader.Remaining() == 0) {
            return notLoaded(name + " does not contain a palette");
        }
        require(reader, 8, name, at);
        const std::vector<std::uint8_t> head = readBytes(reader, 8);
        const std::uint32_t length = uint32BE(head.data());
        const std::string type(head.begin() + 4, head.end());
        if (length > kMaxChunk) {
            return notLoaded(byteOf(name, at) + "a chunk of " + std::to_string(length) +
                             " bytes is longer than PNG allows");
        }
        require(reader, std::uint64_t{length} + 4, name, at);
        if (at == kSignature.size()) {
            if (type != "IHDR" || length != 13) {
                return notLoaded(byteOf(name, at) + "the image does not begin with a header chunk (IHDR) of 13 bytes");
            }
            const std::vector<std::uint8_t> header = readBytes(reader, length + 4);
            if (header[9] != 3) {
                return notLoaded(name + " is not an indexed PNG image (colour type " + std::to_string(header[9]) + ")");
            }
        } else if (type == "PLTE") {
            if (length == 0 || length % 3 != 0 || length > kPaletteSize) {
                return notLoaded(byteOf(name, at) + "a PLTE chunk of " + std::to_string(length) +
                                 " bytes is not 1 to 256 colours");
            }
            TPalette parsed{};
            reader.Read(parsed.data(), length);
            palette = parsed;
            return loaded(name, static_cast<int>(length / 3));
        } else if (type == "IDAT" || type == "IEND") {
            return notLoaded(name + " does not contain a palette");
        } else {
            skip(reader, std::uint64_t{length} + 4);
        }
        at += 12u + length;
    }
}

}  // namespace kerravel
