/*
 * Relates screen positions, picture pixels and character cells, and words the results for display.
 * PixelUnder turns a view position into a picture coordinate, and TStripCells tells which cell
 * holds that column. Both kinds of picture become a TPixelSource, whose Top and signed RowStep let
 * readers go down the rows in the same way however they are stored. A source that fails its checks
 * stays empty, and PixelColours, PixelAt and EstimateBaseline test for that before reading. Cells
 * are copied from the document while a source only points at its pixels, so both must be built
 * anew when those change.
 */
#include "kerravel_workbench.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>


namespace kerravel {

namespace {

// Reads four bytes, lowest first, without checking: at + 3 must lie inside the vector.
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The top byte makes the colour opaque. Nothing is masked, so each channel must already be 0 to
// 255 or it spills into its neighbour.
std::uint32_t rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return 0xFF000000U | red << 16 | green << 8 | blue;
}

std::string rgbText(std::uint32_t colour) {
    return std::to_string(colour >> 16 & 0xFF) + ", " + std::to_string(colour >> 8 & 0xFF) + ", " +
           std::to_string(colour & 0xFF);
}

// The pixel's value; the caller has checked the position.
std::int32_t valueAt(const TPixelSource& source, std::int64_t x, std::int64_t y) {
    const std::uint8_t* row = source.Top + y * source.RowStep;
    if (source.BitsPerPixel == 16) {
        return row[2 * x] | row[2 * x + 1] << 8;
    }
    return row[x];
}

std::uint32_t colourOf(const TPixelSource& source, std::int32_t value) {
    return source.BitsPerPixel == 16 ? Rgb565(static_cast<std::uint16_t>(value))
                                     : source.Colours[static_cast<std::size_t>(value & 0xFF)];
}

}  // namespace

// ---- zoom ------------------------------------------------------------------------------------

std::int32_t ClampZoom(std::int32_t zoom) { return std::clamp(zoom, kZooms.Low, kZooms.High); }

// Clamping first makes a zoom outside the range step from the nearest limit, and keeps the
// addition from overflowing.
std::int32_t ZoomedIn(std::int32_t zoom) { return ClampZoom(ClampZoom(zoom) + 1); }

std::int32_t ZoomedOut(std::int32_t zoom) { return ClampZoom(ClampZoom(zoom) - 1); }

std::int32_t MaxZoomFor(std::int32_t width, std::int32_t height) {
    // The 1 in the list keeps an empty picture from causing a division by zero. A longest side of
    // 1,000,000 gives 2147 before the clamp to kZooms.
    const std::int64_t longest = std::max<std::int64_t>({width, height, 1});
    const std::int64_t fits = std::numeric_limits<std::int32_t>::max() / longest;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(fits, kZooms.Low, kZooms.High));
}

std::int64_t ScrollAfterZoom(std::int64_t scroll, std::int32_t anchor, std::int32_t oldZoom, std::int32_t newZoom) {
    if (oldZoom <= 0) {
        return scroll;
    }
    // Multiplying before dividing keeps the precision. With scroll 100 and anchor 50, going from
    // zoom 2 to 4 gives 150 * 4 / 2 - 50 = 250, and picture pixel 75 is under the anchor both
    // times.
    const std::int64_t at = (scroll + anchor) * newZoom / oldZoom - anchor;
    return std::max<std::int64_t>(0, at);
}

std::int64_t PixelUnder(std::int64_t scroll, std::int32_t position, std::int32_t zoom) {
    const std::int64_t screen = scroll + position;
    // A zoom below 1 counts as 1, so the division is always defined. At zoom 4, screen positions
    // -1 to -4 give -1 and -5 gives -2.
    const std::int64_t z = std::max(zoom, 1);
    // Rounds towards minus infinity, so the column left of the picture is -1, not 0.
    return screen >= 0 ? screen / z : -((-screen + z - 1) / z);
}

std::int32_t TWheelSteps::Add(std::int32_t angleDelta) {
    pending_ += angleDelta;
    // Division truncates towards zero, so the remainder keeps the direction of the turn: -150
    // gives one step back and leaves -30 pending.
    const std::int32_t steps = pending_ / 120;
    pending_ -= steps * 120;
    return steps;
}

// ---- cells -----------------------------------------------------------------------------------

TStripCells::TStripCells(const TSFTFile& document) {
    for (std::int32_t t = 0; t < document.Tables.Count(); ++t) {
        const TSFTCharTable& table = document.Tables.Get(t);
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const TSFTCharDef& def = table.Defs.Get(i);
            cells_.push_back(TStripCell{table.FirstChar + i, def.XOffset, def.Width, TCharRef{t, i}});
        }
    }
    for (std::size_t c = 0; c < cells_.size(); ++c) {
        // Cells without width stay in cells_, where Find and FindCode can still reach them, but
        // have no place under a pointer and no edges.
        if (cells_[c].Width > 0) {
            byOffset_.push_back(static_cast<std::int32_t>(c));
            edges_.push_back(cells_[c].XOffset);
            edges_.push_back(std::int64_t{cells_[c].XOffset} + cells_[c].Width);
        }
    }
    // Cells with the same offset keep their document order, so At, which walks backwards, meets
    // the later one first.
    std::stable_sort(byOffset_.begin(), byOffset_.end(), [this](std::int32_t a, std::int32_t b) {
        return cells_[static_cast<std::size_t>(a)].XOffset < cells_[static_cast<std::size_t>(b)].XOffset;
    });
    std::sort(edges_.begin(), edges_.end());
    // Neighbours that touch share an edge: cells 0 to 8 and 8 to 16 leave 0, 8 and 16. std::unique
    // removes only adjacent duplicates, hence the sort before it.
    edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
}

std::int32_t TStripCells::At(std::int64_t x) const {
    auto after = std::upper_bound(byOffset_.begin(), byOffset_.end(), x, [this](std::int64_t value, std::int32_t c) {
        return value < cells_[static_cast<std::size_t>(c)].XOffset;
    });
    // The search found the first cell starting right of x. A miss does not end the walk, since an
    // earlier, wider cell may still reach x: with cells 0 to 20 and 5 to 8, column 10 misses the
    // second and lands in the first.
    while (after != byOffset_.begin()) {
        --after;
        if (cells_[static_cast<std::size_t>(*after)].Contains(x)) {
            return *after;
        }
    }
    return -1;
}

std::int32_t TStripCells::Find(const TCharRef& ref) const {
    for (std::size_t c = 0; c < cells_.size(); ++c) {
        if (cells_[c].Ref == ref) {
            return static_cast<std::int32_t>(c);
        }
    }
    return -1;
}

std::int32_t TStripCells::FindCode(std::int32_t code) const {
    for (std::size_t c = 0; c < cells_.size(); ++c) {
        if (cells_[c].Code == code) {
            return static_cast<std::int32_t>(c);
        }
    }
    return -1;
}

// ---- pixels ----------------------------------------------------------------------------------

std::uint32_t Rgb565(std::uint16_t value) {
    // Each channel moves to the top of its byte and the low bits stay 0: 0x07E0 has 63 in green,
    // which becomes 63 << 2 = 252.
    return rgb((value >> 11 & 0x1FU) << 3, (value >> 5 & 0x3FU) << 2, (value & 0x1FU) << 3);
}

std::uint32_t PaletteColour(const TPalette& palette, std::int32_t index) {
    // The mask keeps the lookup inside 256 entries of three bytes each; an index of 256 reads
    // entry 0.
    const std::size_t i = static_cast<std::size_t>(index & 0xFF) * 3;
    return rgb(palette[i], palette[i + 1], palette[i + 2]);
}

TPixelSource PixelSourceOf(const TPreview& picture) {
    TPixelSource source;
    const std::vector<std::uint8_t>& bytes = picture.Bytes;
    if ((picture.BitsPerPixel != 8 && picture.BitsPerPixel != 16) || picture.Width <= 0 || picture.Height <= 0 ||
        bytes.size() < 54) {
        return source;
    }
    // In a BMP file the four bytes at offset 10 say where the pixel rows start.
    const std::size_t rowsAt = u32At(bytes, 10);
    const std::size_t bytesPerPixel = picture.BitsPerPixel == 16 ? 2 : 1;
    // BMP rows are padded to a multiple of four bytes: 5 pixels at 8 bits take 8 bytes, and so do
    // 3 pixels at 16 bits.
    const std::size_t stride = (static_cast<std::size_t>(picture.Width) * bytesPerPixel + 3) / 4 * 4;
    const std::size_t rows = static_cast<std::size_t>(picture.Height);
    // rowsAt is tested first so that the subtraction cannot wrap, and dividing by the stride
    // avoids a product that could overflow. At 8 bits the 256 colour entries of four bytes must
    // also fit between the 54 header bytes and the rows, because the loop below reads all of them.
    if (rowsAt > bytes.size() || (bytes.size() - rowsAt) / stride < rows ||
        (picture.BitsPerPixel == 8 && rowsAt < 54 + 1024)) {
        return source;
    }
    source.Width = picture.Width;
    source.Height = picture.Height;
    source.BitsPerPixel = picture.BitsPerPixel;
    // Rows are stored bottom-up.
    source.Top = bytes.data() + rowsAt + (rows - 1) * stride;
    source.RowStep = -static_cast<std::ptrdiff_t>(stride);
    if (picture.BitsPerPixel == 8) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint8_t* quad = bytes.data() + 54 + 4 * i;
            // The colour table stores blue, green, red and a spare byte, so the channels are taken
            // in reverse.
            source.Colours[i] = rgb(quad[2], quad[1], quad[0]);
        }
    }
    return source;
}

TPixelSource PixelSourceOf(TBMImageView image, std::int32_t bitsPerPixel, const TPalette& palette) {
    return PixelSourceOfRows(image.Width, image.Height, bitsPerPixel, image.Pixels.data(), image.Pixels.size(), palette);
}

TPixelSource PixelSourceOfRows(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                               const std::uint8_t* rows, std::size_t size, const TPalette& palette) {
    TPixelSource source;
    const std::size_t bytesPerPixel = bitsPerPixel == 16 ? 2 : 1;
    // Dividing the size instead of multiplying width by height avoids overflow. The division
    // rounds down, so a last row that is even one byte short is refused.
    if ((bitsPerPixel != 8 && bitsPerPixel != 16) || width <= 0 || height <= 0 || rows == nullptr ||
        size / bytesPerPixel / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
        return source;
    }
    source.Width = width;
    source.Height = height;
    source.BitsPerPixel = bitsPerPixel;
    source.Top = rows;
    source.RowStep = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(width) * bytesPerPixel);
    for (std::int32_t i = 0; i < 256; ++i) {
        source.Colours[static_cast<std::size_t>(i)] = PaletteColour(palette, i);
    }
    return source;
}

void PixelColours(const TPixelSource& source, std::int64_t left, std::int64_t top, std::int32_t width,
                  std::int32_t height, std::uint32_t* out, std::ptrdiff_t stride, std::uint32_t outside) {
    for (std::int32_t r = 0; r < height; ++r) {
        std::uint32_t* line = out + r * stride;
        const std::int64_t y = top + r;
        // Rows outside the picture are filled before any row address is formed. With an empty
        // source this applies to each row, so the whole rectangle gets `outside`.
        if (source.Empty() || y < 0 || y >= source.Height) {
            std::fill(line, line + width, outside);
            continue;
        }
        const std::uint8_t* row = source.Top + y * source.RowStep;
        for (std::int32_t c = 0; c < width; ++c) {
            const std::int64_t x = left + c;
            if (x < 0 || x >= source.Width) {
                line[c] = outside;
            } else if (source.BitsPerPixel == 16) {
                line[c] = Rgb565(static_cast<std::uint16_t>(row[2 * x] | row[2 * x + 1] << 8));
            } else {
                line[c] = source.Colours[row[x]];
            }
        }
    }
}

std::optional<TPixelValue> PixelAt(const TPixelSource& source, std::int64_t x, std::int64_t y) {
    // valueAt does no checking of its own, so every bound has to be tested here.
    if (source.Empty() || x < 0 || y < 0 || x >= source.Width || y >= source.Height) {
        return std::nullopt;
    }
    const std::int32_t value = valueAt(source, x, y);
    return TPixelValue{value, colourOf(source, value)};
}

// ---- texts -----------------------------------------------------------------------------------

std::string CharacterText(std::int32_t code, std::int32_t codePage) {
    // Only the low byte selects the character while the number is shown in full: code 321 is
    // looked up as byte 65.
    const char32_t character = CodeTableOf(codePage).ToUnicode(static_cast<std::uint8_t>(code & 0xFF));
    return std::to_string(code) + (character == kNoCharacter ? "" : " " + Utf8Of(character));
}

std::string PixelText(std::int32_t bitsPerPixel, const TPixelValue& pixel) {
    if (bitsPerPixel == 16) {
        char value[8];
        // The mask limits the value to four hex digits, so with "0x" and the terminator it takes 7
        // of the 8 bytes.
        std::snprintf(value, sizeof value, "0x%04X", static_cast<unsigned>(pixel.Value & 0xFFFF));
        return std::string(value) + " (" + rgbText(pixel.Colour) + ")";
    }
    return std::to_string(pixel.Value) + " (" + rgbText(pixel.Colour) + ")";
}

std::string HoverText(const TStripCells& cells, const TPixelSource& source, std::int64_t x, std::int64_t y,
                      std::int32_t codePage) {
    std::string text;
    const std::int32_t at = cells.At(x);
    if (at >= 0) {
        const TStripCell& cell = cells.Cells()[static_cast<std::size_t>(at)];
        text = CharacterText(cell.Code, codePage) + ", X offset " + std::to_string(cell.XOffset) + ", width " +
               std::to_string(cell.Width);
    } else {
        text = "No character";
    }
    text += " | pixel " + std::to_string(x) + ", " + std::to_string(y);
    // Outside the picture there is no pixel, and the text ends after the position, as in "No
    // character | pixel -1, 3".
    if (const auto pixel = PixelAt(source, x, y)) {
        text += (source.BitsPerPixel == 16 ? ": " : ": index ") + PixelText(source.BitsPerPixel, *pixel);
    }
    return text;
}

std::string SelectedColourText(const TPalette& palette, std::int32_t index) {
    return "Colour " + std::to_string(index) + " selected: " + rgbText(PaletteColour(palette, index));
}

std::string PickedColourWarning(const TPalette& palette, std::int32_t colours, std::int32_t index) {
    const std::string name = "colour " + std::to_string(index);
    // The order of the tests matters. Index 0 would always equal itself in the last comparison,
    // and an entry beyond `colours` may happen to match entry 0, yet needs the message about the
    // missing colour.
    if (index == 0) {
        return name + " is see-through in the game: glyphs in it cannot be seen";
    }
    if (index >= colours) {
        return name + " is beyond the " + std::to_string(colours) +
               " colours of this palette: it shows black here, and in the game whatever its palette holds there";
    }
    if (PaletteColour(palette, index) == PaletteColour(palette, 0)) {
        return name + " is the background's colour in this palette: glyphs in it cannot be seen";
    }
    return std::string();
}

std::string PaletteEntryText(const TPalette& palette, std::int32_t index) {
    return "Index " + std::to_string(index) + ": " + rgbText(PaletteColour(palette, index));
}

// ---- baseline --------------------------------------------------------------------------------

std::optional<std::int32_t> EstimateBaseline(const TSFTFile& document, const TStripCells& cells) {
    if (document.Images.Count() == 0) {
        return std::nullopt;
    }
    const std::int32_t bits = document.BMHeader.BitsPerPixel();
    // Only pixel values are compared below, so an empty palette is enough.
    const TPixelSource source = PixelSourceOf(document.Images.Get(0), bits, TPalette{});
    if (source.Empty()) {
        return std::nullopt;
    }
    const std::int32_t transparent = bits == 16 ? 0 : document.BMHeader.TransparentColor();
    std::map<std::int32_t, std::int32_t> votes;  // boundary -> characters standing on it
    for (const TStripCell& cell : cells.Cells()) {
        const bool standing = (cell.Code >= '0' && cell.Code <= '9') || (cell.Code >= 'A' && cell.Code <= 'Z');
        if (!standing || cell.Width <= 0) {
            continue;
        }
        // The cell is cut to the picture's width because valueAt does not check. A cell entirely
        // outside leaves no columns, finds no ink and casts no vote.
        const std::int64_t left = std::max<std::int64_t>(cell.XOffset, 0);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t{cell.XOffset} + cell.Width, source.Width);
        for (std::int32_t y = source.Height - 1; y >= 0; --y) {
            bool ink = false;
            for (std::int64_t x = left; x < right && !ink; ++x) {
                ink = valueAt(source, x, y) != transparent;
            }
            if (ink) {
                // The scan goes upwards, so the first row with ink is the character's lowest. The
                // boundary lies beneath it: ink down to row 11 votes for 12.
                ++votes[y + 1];
                break;
            }
        }
    }
    if (votes.empty()) {
        return std::nullopt;
    }
    // The most votes; on a tie the lower line, so descending digits do not lift it.
    auto best = votes.begin();
    for (auto it = votes.begin(); it != votes.end(); ++it) {
        // The map runs in ascending order, from higher lines to lower ones, so >= lets a later
        // boundary replace an equal one: five votes each for 12 and 14 give 14.
        if (it->second >= best->second) {
            best = it;
        }
    }
    return best->first;
}

}  // namespace kerravel
