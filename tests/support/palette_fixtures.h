#pragma once
// Palette files of every kind Kerravel reads, made byte by byte from a palette: the first `count`
// colours of it go into the file.

#include <cstdint>
#include <string>
#include <vector>

#include "lec_files.h"
#include "lec_test_support.h"

namespace kerravel::testing {

// Entries that differ from each other, from black and from the built-in palette.
inline TPalette FixturePalette() {
    TPalette palette{};
    for (std::size_t i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i);
        palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        palette[3 * i + 2] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return palette;
}

// What a file of the first `count` colours loads as: those, then black.
inline TPalette FirstColours(const TPalette& palette, int count) {
    TPalette first{};
    std::copy(palette.begin(), palette.begin() + 3 * count, first.begin());
    return first;
}

inline std::string ColourLine(const TPalette& palette, int i, const std::string& between = " ") {
    const auto at = static_cast<std::size_t>(i) * 3;
    return std::to_string(palette[at]) + between + std::to_string(palette[at + 1]) + between +
           std::to_string(palette[at + 2]);
}

inline TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

inline std::string PaintShopText(const TPalette& palette, int count = 256, const std::string& eol = "\r\n") {
    std::string text = "JASC-PAL" + eol + "0100" + eol + std::to_string(count) + eol;
    for (int i = 0; i < count; ++i) {
        text += ColourLine(palette, i) + eol;
    }
    return text;
}

// As GIMP writes one: a name, columns, a comment, right-aligned values and colour names.
inline std::string GimpText(const TPalette& palette, int count = 256, const std::string& eol = "\n") {
    std::string text = "GIMP Palette" + eol + "Name: Fixture" + eol + "Columns: 16" + eol + "#" + eol;
    for (int i = 0; i < count; ++i) {
        std::string line;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const std::string value = std::to_string(palette[3 * static_cast<std::size_t>(i) + channel]);
            line += std::string(4 - value.size(), ' ') + value;
        }
        text += line.substr(1) + "\tIndex " + std::to_string(i) + eol;
    }
    return text;
}

// 768 bytes of colours; with `count`, the big-endian colour count and a transparent index after them.
inline TBytes PhotoshopTable(const TPalette& palette, int count = 0) {
    TByteBuilder bytes;
    bytes.Append(TBytes(palette.begin(), palette.end()));
    if (count > 0) {
        bytes.U8(static_cast<std::uint8_t>(count >> 8)).U8(static_cast<std::uint8_t>(count)).U8(0xFF).U8(0xFF);
    }
    return bytes.Data;
}

// A Windows bitmap of 2 x 2 pixels with `bits` per pixel. The information header is `headerSize`
// bytes (12: the old one with 3-byte entries); `tableSize` colours are stored (0: as many as the
// bits allow) and `used` is written into the header as the count of colours used.
inline TBytes WindowsBitmap(const TPalette& palette, int bits, std::int32_t headerSize = 40, int tableSize = 0,
                            std::int32_t used = 0) {
    const int entries = tableSize > 0 ? tableSize : (bits <= 8 ? 1 << bits : 0);
    const int entrySize = headerSize == 12 ? 3 : 4;
    const std::int32_t pixelsAt = 14 + headerSize + entries * entrySize;
    const std::int32_t rowSize = ((2 * bits + 31) / 32) * 4;
    TByteBuilder bytes;
    bytes.Text("BM").I32(pixelsAt + 2 * rowSize).I32(0).I32(pixelsAt).I32(headerSize);
    if (headerSize == 12) {
        bytes.U16(2).U16(2).U16(1).U16(static_cast<std::uint16_t>(bits));
    } else {
        bytes.I32(2).I32(2).U16(1).U16(static_cast<std::uint16_t>(bits)).I32(0).I32(2 * rowSize);
        bytes.I32(2835).I32(2835).I32(used).I32(0).Fill(static_cast<std::size_t>(headerSize - 40), 0);
    }
    for (int i = 0; i < entries; ++i) {
        const auto at = static_cast<std::size_t>(i) * 3;
        bytes.U8(palette[at + 2]).U8(palette[at + 1]).U8(palette[at]);
        if (entrySize == 4) {
            bytes.U8(0);
        }
    }
    return bytes.Pattern(static_cast<std::size_t>(2 * rowSize), 1).Data;
}

inline std::uint32_t PngCrc(const TBytes& bytes, std::size_t from) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

inline TByteBuilder& U32BE(TByteBuilder& bytes, std::uint32_t value) {
    return bytes.U8(static_cast<std::uint8_t>(value >> 24))
        .U8(static_cast<std::uint8_t>(value >> 16))
        .U8(static_cast<std::uint8_t>(value >> 8))
        .U8(static_cast<std::uint8_t>(value));
}

// One PNG chunk with its length and CRC.
inline TBytes PngChunk(const std::string& type, const TBytes& data) {
    TByteBuilder chunk;
    U32BE(chunk, static_cast<std::uint32_t>(data.size())).Text(type).Append(data);
    const std::uint32_t crc = PngCrc(chunk.Data, 4);
    return U32BE(chunk, crc).Data;
}

inline TBytes PngHeader(std::uint8_t colourType = 3, std::uint8_t depth = 8) {
    TByteBuilder header;
    U32BE(U32BE(header, 2), 2).U8(depth).U8(colourType).U8(0).U8(0).U8(0);
    return TByteBuilder().U8(137).Text("PNG\r\n\x1a\n").Append(PngChunk("IHDR", header.Data)).Data;
}

// An indexed PNG of `count` colours: signature, header, the chunks in `before`, PLTE, image data, end.
inline TBytes PngImage(const TPalette& palette, int count = 256, const TBytes& before = TBytes()) {
    const TBytes colours(palette.begin(), palette.begin() + 3 * count);
    // Not a real deflate stream: the palette readers never look at the image data.
    return TByteBuilder()
        .Append(PngHeader())
        .Append(before)
        .Append(PngChunk("PLTE", colours))
        .Append(PngChunk("IDAT", TByteBuilder().Pattern(12, 5).Data))
        .Append(PngChunk("IEND", TBytes()))
        .Data;
}

}  // namespace kerravel::testing
