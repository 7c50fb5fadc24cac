/*
 * Turns a set of glyphs, each a cell of 8-bit coverage, into one horizontal strip of 8-bit indices
 * or 16-bit pixels. Both compose functions take the same path: blankStrip checks the cells and
 * allocates the filled strip, then TCellComposer decides pixel by pixel between ink, outline,
 * shadow and nothing, and a callback writes the result at the glyph's place. The margins of
 * TInkStyle decide how far a cell grows, and the strip's widths and the composer must agree on
 * them. ApplyGlyphMetrics then writes matching offsets and widths into the font's tables.
 */
#include "kerravel_glyphs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <new>

#include "kerravel_edits.h"
#include "kerravel_strip_size.h"

namespace kerravel {

// Adds the glyphs' own widths, without the margins of any style, in 64 bits so that many wide
// glyphs cannot overflow the sum.
std::int64_t TGlyphSet::StripWidth() const {
    std::int64_t width = 0;
    for (const TGlyphRecord& glyph : Glyphs) {
        width += glyph.Width;
    }
    return width;
}

std::uint8_t StripInkIndex(const TPalette& palette, std::int32_t selectedColor) {
    // Only the low byte counts: a selected colour of 300 becomes index 44, whose red, green and
    // blue are palette bytes 132 to 134.
    const auto index = static_cast<std::uint8_t>(selectedColor & 0xFF);
    const std::size_t entry = std::size_t{index} * 3;
    const bool black = palette[entry] == 0 && palette[entry + 1] == 0 && palette[entry + 2] == 0;
    return black ? 0 : index;
}

// Pastes coverage that fills only the ink box into a zeroed cell of the full size, clipping what
// sticks out. An empty box, or coverage whose size does not match the box, gives a blank cell.
// Width and height must not be negative, as they are cast to unsigned sizes.
std::vector<std::uint8_t> CellCoverage(const TInkBox& box, const std::vector<std::uint8_t>& coverage,
                                       std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const std::int64_t boxWidth = std::int64_t{box.Right} - box.Left;
    if (box.Empty() || coverage.size() != static_cast<std::size_t>(boxWidth * (std::int64_t{box.Bottom} - box.Top))) {
        return cell;
    }
    // With a box from -2 to 5 and a cell 4 wide, columns 0 to 3 are copied, starting 2 bytes into
    // each source row.
    const std::int32_t left = std::max(box.Left, 0);
    const std::int32_t right = std::min(box.Right, width);
    // The test left < right keeps a box that lies wholly beside the cell from asking for a copy of
    // negative length.
    for (std::int32_t y = std::max(box.Top, 0); y < std::min(box.Bottom, height) && left < right; ++y) {
        const std::uint8_t* from = coverage.data() + static_cast<std::size_t>((y - box.Top) * boxWidth + (left - box.Left));
        std::copy(from, from + (right - left), cell.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                   static_cast<std::size_t>(left));
    }
    return cell;
}

// Lays the cells side by side in table order: widths 5, 0, 7 get offsets 0, 5, 5. There must be
// exactly one width for each definition, in the same order as the strip was composed. On a
// mismatch it throws after definitions have already been rewritten, so the document is then partly
// changed.
void ApplyGlyphMetrics(const std::vector<std::int32_t>& widths, TSFTFile& document) {
    std::size_t next = 0;
    std::int32_t x = 0;
    for (TSFTCharTable table : document.Tables) {
        for (TSFTCharDef& def : table.Defs) {
            if (next >= widths.size()) {
                throw EListError("Glyph index is out of bounds: " + std::to_string(next));
            }
            def.XOffset = x;
            def.Width = widths[next++];
            x += def.Width;
        }
    }
    if (next != widths.size()) {
        throw EListError("Glyph index is out of bounds: " + std::to_string(next));
    }
}

// Uses the glyphs' own widths, which fit a strip composed without margins. For a style with an
// outline or shadow, pass the widths of the composed strip to the other overload instead.
void ApplyGlyphMetrics(const TGlyphSet& glyphs, TSFTFile& document) {
    std::vector<std::int32_t> widths;
    widths.reserve(glyphs.Glyphs.size());
    for (const TGlyphRecord& glyph : glyphs.Glyphs) {
        widths.push_back(glyph.Width);
    }
    ApplyGlyphMetrics(widths, document);
}

// Added in 64 bits and capped at the 32-bit maximum instead of wrapping to a negative width.
std::int32_t TInkStyle::GrownWidth(std::int32_t width) const {
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{width} + MarginLeft() + MarginRight(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Outline and shadow share a margin, so the larger one counts, not the sum. With an outline and a
// ShadowDx of 3 the left margin is max(1, -3) = 1 and the right one is 3. The 0 or 1 from the
// outline also keeps a shadow falling the other way from shrinking the cell.
std::int32_t TInkStyle::MarginLeft() const { return std::max(Outline ? 1 : 0, Shadow ? -ShadowDx : 0); }
std::int32_t TInkStyle::MarginRight() const { return std::max(Outline ? 1 : 0, Shadow ? ShadowDx : 0); }
std::int32_t TInkStyle::MarginTop() const { return std::max(Outline ? 1 : 0, Shadow ? -ShadowDy : 0); }
std::int32_t TInkStyle::MarginBottom() const { return std::max(Outline ? 1 : 0, Shadow ? ShadowDy : 0); }

// Compares settings, not results: two styles with Shadow off but different offsets are unequal
// although they draw the same. A field added to the style has to be added here too.
bool TInkStyle::operator==(const TInkStyle& other) const {
    return Threshold == other.Threshold && Ramp == other.Ramp && RampFirst == other.RampFirst &&
           RampLast == other.RampLast && Outline == other.Outline && Outline8 == other.Outline8 &&
           OutlineIndex == other.OutlineIndex && Shadow == other.Shadow && ShadowIndex == other.ShadowIndex &&
           ShadowDx == other.ShadowDx && ShadowDy == other.ShadowDy;
}

namespace {

// A pixel of a grown cell where nothing is drawn.
constexpr int kNothing = -1;

// One glyph's cell turned into indices: where it is ink, and what each pixel of the grown cell holds.
class TCellComposer {
public:
    // Keeps a reference to the style, so the style must outlive the composer. The ramp includes
    // both ends: from 240 to 247 is 8 steps, and a last index below the first makes it run
    // downwards.
    TCellComposer(const TInkStyle& style, std::uint8_t inkIndex, std::int32_t height)
        : style_(style), ink_(inkIndex), height_(height), left_(style.MarginLeft()), top_(style.MarginTop()) {
        const int steps = std::abs(int{style.RampLast} - int{style.RampFirst});
        rampSteps_ = steps + 1;
        rampDown_ = style.RampLast < style.RampFirst;
    }

    // Hands each pixel of the glyph's grown cell to put(row, column, index or kNothing).
    template <typename TPut>
    void Compose(const TGlyphRecord& glyph, TPut put) const {
        const std::int32_t width = glyph.Width;
        if (!style_.Ramp && !style_.Outline && !style_.Shadow) {
            // The plain style, pixel for pixel: every font without effects takes this way.
            const std::uint8_t threshold = std::max<std::uint8_t>(style_.Threshold, 1);
            const std::uint8_t* coverage = glyph.Coverage.data();
            for (std::int32_t y = 0; y < height_; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    put(y, x, coverage[x] >= threshold ? int{ink_} : kNothing);
                }
                // Coverage is read through a bare pointer, row by row. This relies on blankStrip
                // having checked that it holds exactly width times height bytes.
                coverage += width;
            }
            return;
        }
        const std::int32_t grownWidth = width + left_ + style_.MarginRight();
        const std::int32_t grownHeight = height_ + top_ + style_.MarginBottom();
        for (std::int32_t y = 0; y < grownHeight; ++y) {
            for (std::int32_t x = 0; x < grownWidth; ++x) {
                // Moves from the grown cell to glyph coordinates. In the margins these are
                // negative or past the glyph's edge, which coverage() answers with 0.
                put(y, x, pixel(glyph, x - left_, y - top_));
            }
        }
    }

private:
    // Reads outside the cell count as empty, so the outline and shadow tests can probe any
    // neighbour without checks of their own.
    [[nodiscard]] std::uint8_t coverage(const TGlyphRecord& glyph, std::int32_t x, std::int32_t y) const {
        if (x < 0 || y < 0 || x >= glyph.Width || y >= height_) {
            return 0;
        }
        return glyph.Coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.Width) +
                              static_cast<std::size_t>(x)];
    }

    [[nodiscard]] bool isInk(const TGlyphRecord& glyph, std::int32_t x, std::int32_t y) const {
        const std::uint8_t level = coverage(glyph, x, y);
        // With a ramp the threshold is ignored: the faintest coverage is ink and gets the first
        // ramp index.
        return style_.Ramp ? level != 0 : level >= std::max<std::uint8_t>(style_.Threshold, 1);
    }

    // The order sets the layers: ink covers outline, and outline covers shadow. Both effects start
    // from ink alone, so the outline itself casts no shadow.
    [[nodiscard]] int pixel(const TGlyphRecord& glyph, std::int32_t x, std::int32_t y) const {
        if (isInk(glyph, x, y)) {
            if (!style_.Ramp) {
                return ink_;
            }
            // Equal bins of coverage, the highest one full ink.
            const int level = (int{coverage(glyph, x, y)} * rampSteps_ + 254) / 255 - 1;
            return rampDown_ ? style_.RampFirst - level : style_.RampFirst + level;
        }
        if (style_.Outline) {
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    // The pixel itself is left out. Without Outline8 only the four neighbours that
                    // share an edge count, so diagonal corners stay open.
                    const bool neighbour = (dx != 0 || dy != 0) && (style_.Outline8 || dx == 0 || dy == 0);
                    if (neighbour && isInk(glyph, x + dx, y + dy)) {
                        return style_.OutlineIndex;
                    }
                }
            }
        }
        // Looks back along the offset: this pixel is in shadow if the one that would cast onto it
        // is ink.
        if (style_.Shadow && isInk(glyph, x - style_.ShadowDx, y - style_.ShadowDy)) {
            return style_.ShadowIndex;
        }
        return kNothing;
    }

    const TInkStyle& style_;
    std::uint8_t ink_;
    std::int32_t height_;
    std::int32_t left_;
    std::int32_t top_;
    int rampSteps_ = 1;
    bool rampDown_ = false;
};

// The strip's size and cell widths, and its pixels all `background`, `bytesPerPixel` bytes each.
TComposedStrip blankStrip(const TGlyphSet& glyphs, const TInkStyle& style, int bytesPerPixel, std::uint16_t background) {
    TComposedStrip composed;
    std::int64_t width = 0;
    composed.Widths.reserve(glyphs.Glyphs.size());
    for (const TGlyphRecord& glyph : glyphs.Glyphs) {
        // The cell must be filled exactly, because the composer takes the glyph's width as the row
        // length and does not check the size again.
        if (glyph.Coverage.size() != static_cast<std::size_t>(glyph.Width) * static_cast<std::size_t>(glyphs.Height)) {
            throw EKerravelError("The glyph of character " + std::to_string(glyph.Code) + " does not fill its cell");
        }
        composed.Widths.push_back(style.GrownWidth(glyph.Width));
        width += composed.Widths.back();
    }
    const std::int64_t height = std::int64_t{glyphs.Height} + style.MarginTop() + style.MarginBottom();
    if (height > std::numeric_limits<std::int32_t>::max()) {
        throw EKerravelError("The glyph strip of this font would be " + std::to_string(height) + " pixels high");
    }
    // Runs on the 64-bit sizes, before they are narrowed to 32 bits and before memory is taken for
    // the pixels.
    CheckStripSize(width, height, bytesPerPixel);
    TBMImage& image = composed.Image;
    image.Width = static_cast<std::int32_t>(width);
    image.Height = static_cast<std::int32_t>(height);
    // A strip with no area keeps an empty pixel buffer. The compose functions test for that and
    // return early, with the widths already filled in.
    if (image.Width > 0 && image.Height > 0) {
        image.Pixels = FilledPixels(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height),
                                    bytesPerPixel, background);
    }
    return composed;
}

}  // namespace

TComposedStrip ComposeGlyphs(const TGlyphSet& glyphs, std::uint8_t inkIndex, const TInkStyle& style) {
    TComposedStrip composed = blankStrip(glyphs, style, 1, 0);
    TBMImage& image = composed.Image;
    if (image.Pixels.empty()) {
        return composed;
    }
    const TCellComposer composer(style, inkIndex, glyphs.Height);
    const auto stride = static_cast<std::size_t>(image.Width);
    std::size_t left = 0;
    for (std::size_t i = 0; i < glyphs.Glyphs.size(); ++i) {
        // Points at the glyph's first column in the top row. Rows are a whole strip apart, so the
        // callback steps by the strip's stride and not by the cell's width.
        std::uint8_t* cell = image.Pixels.data() + left;
        composer.Compose(glyphs.Glyphs[i], [cell, stride](std::int32_t y, std::int32_t x, int index) {
            cell[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
                index == kNothing ? 0 : static_cast<std::uint8_t>(index);
        });
        // Advances by the grown width, the same value the strip's total was summed from: after
        // cells of 6 and 8 the third starts at column 14.
        left += static_cast<std::size_t>(composed.Widths[i]);
    }
    return composed;
}

TComposedStrip ComposeGlyphs16(const TGlyphSet& glyphs, const TPalette& palette, std::uint8_t inkIndex,
                               const TInkStyle& style, std::uint16_t key) {
    TComposedStrip composed = blankStrip(glyphs, style, 2, key);
    TBMImage& image = composed.Image;
    if (image.Pixels.empty()) {
        return composed;
    }
    // The palette is converted once, so each pixel costs only a table lookup.
    std::array<std::uint16_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = Rgb565(palette, static_cast<std::uint8_t>(i));
    }
    // Index 0 stays see-through, as in the 8-bit font.
    colours[0] = key;
    const TCellComposer composer(style, inkIndex, glyphs.Height);
    // The stride is in bytes, while left counts pixels and is doubled where the cell's address is
    // formed.
    const std::size_t stride = static_cast<std::size_t>(image.Width) * 2;
    std::size_t left = 0;
    for (std::size_t i = 0; i < glyphs.Glyphs.size(); ++i) {
        std::uint8_t* cell = image.Pixels.data() + left * 2;
        composer.Compose(glyphs.Glyphs[i], [&colours, cell, stride, key](std::int32_t y, std::int32_t x, int index) {
            const std::uint16_t value = index == kNothing ? key : colours[static_cast<std::size_t>(index)];
            std::uint8_t* out = cell + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 2;
            // Low byte first, the order in which background16 reads the strip when the font is
            // checked.
            out[0] = static_cast<std::uint8_t>(value);
            out[1] = static_cast<std::uint8_t>(value >> 8);
        });
        left += static_cast<std::size_t>(composed.Widths[i]);
    }
    return composed;
}

TBMImage ComposeStrip(const TGlyphSet& glyphs, std::uint8_t inkIndex) {
    // The cell widths are dropped here. A caller that needs them for the font's tables calls
    // ComposeGlyphs itself.
    return ComposeGlyphs(glyphs, inkIndex, TInkStyle{}).Image;
}

}  // namespace kerravel
