#pragma once
// What the window's workbench computes without widgets: zoom steps, where each character's cell
// lies in the strip and which one is under a point, the shown picture's pixels as colours, what the
// status bar says about a pixel, and where the baseline runs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kerravel_codepage.h"
#include "kerravel_limits.h"
#include "kerravel_preview.h"
#include "lec_files.h"

namespace kerravel {

// ---- zoom ------------------------------------------------------------------------------------

// Zooms stay within kZooms.
[[nodiscard]] std::int32_t ClampZoom(std::int32_t zoom);
[[nodiscard]] std::int32_t ZoomedIn(std::int32_t zoom);
[[nodiscard]] std::int32_t ZoomedOut(std::int32_t zoom);
// The largest zoom at which a picture of that size still has scroll positions that fit an int32.
[[nodiscard]] std::int32_t MaxZoomFor(std::int32_t width, std::int32_t height);
// The scroll position after a zoom that keeps the picture point at `anchor` pixels into the view
// where it was.
[[nodiscard]] std::int64_t ScrollAfterZoom(std::int64_t scroll, std::int32_t anchor, std::int32_t oldZoom,
                                           std::int32_t newZoom);
// The picture pixel under a view position: scroll and position in screen pixels.
[[nodiscard]] std::int64_t PixelUnder(std::int64_t scroll, std::int32_t position, std::int32_t zoom);

// Whole zoom steps from wheel turns: 120 eighths of a degree make one notch, one step; fine-grained
// wheels add up until a notch is full.
class TWheelSteps {
public:
    [[nodiscard]] std::int32_t Add(std::int32_t angleDelta);

private:
    std::int32_t pending_ = 0;
};

// ---- the characters' cells -------------------------------------------------------------------

// A character by its place in the document: table index and definition index.
struct TCharRef {
    std::int32_t Table = -1;
    std::int32_t Index = -1;

    [[nodiscard]] bool Valid() const { return Table >= 0 && Index >= 0; }
    bool operator==(const TCharRef& other) const { return Table == other.Table && Index == other.Index; }
    bool operator!=(const TCharRef& other) const { return !(*this == other); }
};

struct TStripCell {
    std::int32_t Code = 0;
    std::int32_t XOffset = 0;
    std::int32_t Width = 0;
    TCharRef Ref;

    [[nodiscard]] bool Contains(std::int64_t x) const { return Width > 0 && x >= XOffset && x < std::int64_t{XOffset} + Width; }
};

// Every character definition of the document, tables in order, as the table records it.
class TStripCells {
public:
    TStripCells() = default;
    explicit TStripCells(const TSFTFile& document);

    [[nodiscard]] const std::vector<TStripCell>& Cells() const { return cells_; }
    // The cell holding column x, or -1. Where cells overlap, the one starting nearest to x.
    [[nodiscard]] std::int32_t At(std::int64_t x) const;
    // The cell of that character, or -1.
    [[nodiscard]] std::int32_t Find(const TCharRef& ref) const;
    // The first cell of that code in strip order, or -1: the game's lookup of a character.
    [[nodiscard]] std::int32_t FindCode(std::int32_t code) const;
    // Every distinct cell edge (left and right) of non-empty cells, ascending.
    [[nodiscard]] const std::vector<std::int64_t>& Edges() const { return edges_; }

private:
    std::vector<TStripCell> cells_;
    std::vector<std::int32_t> byOffset_;  // indexes of non-empty cells by XOffset
    std::vector<std::int64_t> edges_;
};

// ---- the shown picture's pixels --------------------------------------------------------------

// Rows of pixels to show: palette indexes with their colours, or 5-6-5 values. Points into memory
// that its owner keeps.
struct TPixelSource {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BitsPerPixel = 8;
    const std::uint8_t* Top = nullptr;  // the top row's first byte
    std::ptrdiff_t RowStep = 0;         // from one row to the next below it; negative bottom-up
    std::array<std::uint32_t, 256> Colours{};  // 0xFFRRGGBB of each index, 8 bits only

    [[nodiscard]] bool Empty() const { return Top == nullptr || Width <= 0 || Height <= 0; }
};

// The pixels of a preview bitmap, its own colour table included; empty when the bytes do not hold
// what the header promises.
[[nodiscard]] TPixelSource PixelSourceOf(const TPreview& picture);
// Rows top first without padding, width x height pixels of 8 or 16 bits in `size` bytes, in the
// palette's colours at 8 bits; empty when the bytes are too few.
[[nodiscard]] TPixelSource PixelSourceOfRows(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                                             const std::uint8_t* rows, std::size_t size, const TPalette& palette);
// An image's rows in the palette's colours at 8 bits.
[[nodiscard]] TPixelSource PixelSourceOf(TBMImageView image, std::int32_t bitsPerPixel, const TPalette& palette);

// Qt shows a 5-6-5 value with its channels shifted, not scaled: 0xFFFF is (248, 252, 248).
[[nodiscard]] std::uint32_t Rgb565(std::uint16_t value);
[[nodiscard]] std::uint32_t PaletteColour(const TPalette& palette, std::int32_t index);

// The colours (0xFFRRGGBB) of the pixels in the rectangle, row by row, `stride` values apart;
// pixels outside the picture get `outside`.
void PixelColours(const TPixelSource& source, std::int64_t left, std::int64_t top, std::int32_t width,
                  std::int32_t height, std::uint32_t* out, std::ptrdiff_t stride, std::uint32_t outside);

struct TPixelValue {
    std::int32_t Value = 0;  // the palette index, or the 5-6-5 value
    std::uint32_t Colour = 0;
};
[[nodiscard]] std::optional<TPixelValue> PixelAt(const TPixelSource& source, std::int64_t x, std::int64_t y);

// ---- what the status bar says ----------------------------------------------------------------

// "65 A": a code and the character its low byte stands for in the code page, as UTF-8; the code
// alone when the page leaves the byte undefined.
[[nodiscard]] std::string CharacterText(std::int32_t code, std::int32_t codePage = kDefaultCodePage);
// "255 (255, 255, 255)" for an index, "0xF800 (248, 0, 0)" for a 5-6-5 value.
[[nodiscard]] std::string PixelText(std::int32_t bitsPerPixel, const TPixelValue& pixel);
// The readout for the pointer over column x, row y: the character whose cell holds it, with its
// offset and width, and the pixel.
[[nodiscard]] std::string HoverText(const TStripCells& cells, const TPixelSource& source, std::int64_t x,
                                    std::int64_t y, std::int32_t codePage = kDefaultCodePage);
// "Colour 17 selected: 255, 0, 0"
[[nodiscard]] std::string SelectedColourText(const TPalette& palette, std::int32_t index);
// Why glyphs drawn in the index would not show, for a palette whose first `colours` entries came
// from its file; empty when they show.
[[nodiscard]] std::string PickedColourWarning(const TPalette& palette, std::int32_t colours, std::int32_t index);
// "Index 17: 255, 0, 0", a palette cell's tooltip.
[[nodiscard]] std::string PaletteEntryText(const TPalette& palette, std::int32_t index);

// ---- the baseline ----------------------------------------------------------------------------

// The row boundary on which capitals and digits stand: below the lowest ink row that most of them
// share. None when the document has none of them with ink. Ink is any pixel other than the
// transparent colour.
[[nodiscard]] std::optional<std::int32_t> EstimateBaseline(const TSFTFile& document, const TStripCells& cells);

}  // namespace kerravel
