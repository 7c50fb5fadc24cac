/*
 * Turns an unedited font plus per-character edits into an edited copy, and turns painting,
 * resizing and shifting back into such edits. The unedited document is read, not written:
 * ApplyGlyphEdits copies it, sets aside the edits that no longer fit, and draws the rest. layoutOf
 * is the shared step that pairs each definition with its edits and its place in the edited strip;
 * drawing, repainting and painting rely on it, so they agree on where a cell lies. A layout with
 * no metric edit keeps the file's offsets and touches single pixels, while one with a metric edit
 * packs the cells anew. The edit functions return new edits that are then applied or repainted.
 */
#include "kerravel_edits.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <set>
#include <utility>

#include "kerravel_strip_size.h"

namespace kerravel {

namespace {

// Image 0 of the document, which must hold exactly the pixels its size announces.
TBMImageView stripOf(const TSFTFile& document) {
    const TBMImageView image = document.Images.Get(0);
    const auto bytes = static_cast<std::uint64_t>(document.BMHeader.BytesPerPixel());
    // The negative sizes are ruled out first, since a cast to unsigned would turn them into huge
    // numbers. The product is taken in 64 bits, and later pixel reads count on this equality.
    if (image.Width < 0 || image.Height < 0 ||
        image.Pixels.size() != static_cast<std::uint64_t>(image.Width) * static_cast<std::uint64_t>(image.Height) * bytes) {
        throw EKerravelError("Image 0 of this font does not hold the pixels its size announces");
    }
    return image;
}

// Rows follow one another with no padding, so at width 10 and 2 bytes a pixel, x 3 in row 2 starts
// at byte 46. Nothing is checked here: callers must pass coordinates inside the image.
std::size_t pixelAt(std::int32_t width, int bytesPerPixel, std::int32_t x, std::int32_t y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(bytesPerPixel);
}

// A strip's pixels to write, in a document's list or in an image being made.
struct TCanvas {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint8_t* Pixels = nullptr;
};

// Image 0 of the document, changed in place; valid until its images are added to or replaced.
TCanvas canvasOf(TSFTFile& document) {
    const TBMImageView image = document.Images.Get(0);
    return {image.Width, image.Height, document.Images.MutablePixels(0)};
}

void putPixel(std::uint8_t* pixels, std::int32_t width, int bytesPerPixel, std::int32_t x, std::int32_t y,
              std::uint16_t value) {
    const std::size_t at = pixelAt(width, bytesPerPixel, x, y);
    pixels[at] = static_cast<std::uint8_t>(value);
    // The low byte goes first, as PixelValue reads it back. At one byte a pixel the high byte of
    // the value is dropped.
    if (bytesPerPixel == 2) {
        pixels[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
}

// kInk is -1, which no 16-bit pixel value equals, so it has to be replaced here: cast as it is, it
// would become 65535.
std::uint16_t resolved(std::int32_t value, std::uint16_t ink) {
    return value == TPixelEdit::kInk ? ink : static_cast<std::uint16_t>(value);
}

// The sum keeps its low 16 bits, so a table running past code 65535 goes on at 0. Different
// tables, or one long table, can therefore name a code twice.
std::uint16_t codeOf(const TSFTCharTable& table, std::int32_t i) {
    return static_cast<std::uint16_t>(table.FirstChar + i);
}

// A definition's cell in the unedited strip and in the edited one.
struct TPlace {
    std::uint16_t Code = 0;
    bool Own = false;  // the character's own cell, the first definition of its code
    std::int32_t From = 0;
    std::int32_t Width = 0;
    // Its left column in the edited strip. It is a running sum of widths, kept in 64 bits so that
    // it can pass the 32-bit range before the strip's size is checked.
    std::int64_t To = 0;
    // The columns it takes in the edited strip; without a relayout this is the file's own width,
    // which may be negative.
    std::int32_t ShownWidth = 0;
    // Both pointers lead into the edits given to layoutOf, so those must outlive the layout. They
    // stay null for later definitions of a code.
    const TTouchUp* TouchUp = nullptr;
    const TMetricEdit* Metric = nullptr;

    [[nodiscard]] std::int32_t Shift() const { return Metric != nullptr ? Metric->Shift : 0; }
};

struct TLayout {
    std::vector<TPlace> Places;  // one per definition, in strip order
    bool Relaid = false;         // some metric edit applies, so cells follow each other anew
    std::int64_t Width = 0;      // of the edited strip when relaid
};

// The edits must all fit.
TLayout layoutOf(const TSFTFile& document, const TGlyphEdits& edits) {
    TLayout layout;
    // A single metric edit moves the cells after it, so the whole strip is laid out again even if
    // the other characters have none.
    layout.Relaid = !edits.Metrics.empty();
    std::set<std::uint16_t> seen;
    for (const TSFTCharTable& table : document.Tables) {
        std::int32_t i = 0;
        for (const TSFTCharDef& def : table.Defs) {
            TPlace place;
            place.Code = codeOf(table, i++);
            // The insertion succeeds just for the first definition of a code. That one takes the
            // edits, and later ones are carried without them.
            place.Own = seen.insert(place.Code).second;
            place.From = def.XOffset;
            place.Width = def.Width;
            if (place.Own) {
                const auto touchUp = edits.TouchUps.find(place.Code);
                place.TouchUp = touchUp == edits.TouchUps.end() ? nullptr : &touchUp->second;
                const auto metric = edits.Metrics.find(place.Code);
                place.Metric = metric == edits.Metrics.end() ? nullptr : &metric->second;
            }
            if (layout.Relaid) {
                // A cell the file gave a negative width has no columns to carry.
                place.To = layout.Width;
                // Widths 5, -2 and 7 with no metric edits of their own give offsets 0, 5 and 5 and
                // a strip of 12 columns.
                place.ShownWidth = place.Metric != nullptr ? place.Metric->Width : std::max(def.Width, 0);
                layout.Width += place.ShownWidth;
            } else {
                // The file's offsets may overlap, leave gaps or lie outside the strip, so code
                // that draws in this layout tests the strip's bounds itself.
                place.To = def.XOffset;
                place.ShownWidth = def.Width;
            }
            layout.Places.push_back(place);
        }
    }
    return layout;
}

// The cell of a relaid strip: the unedited cell's ink shifted, cut or widened, with its touch-ups.
void composeCell(const TPlace& place, const TBMImageView& from, int bytesPerPixel, std::uint16_t ink,
                 std::uint16_t background, const TCanvas& to) {
    // The whole shown cell is rewritten from the unedited strip, touch-ups last. Running this
    // again over a composed cell therefore leaves nothing of its earlier touch-ups, which
    // RepaintTouchUps depends on.
    const std::int32_t shift = place.Shift();
    const auto left = static_cast<std::int32_t>(place.To);
    for (std::int32_t x = 0; x < place.ShownWidth; ++x) {
        // Goes back from a shown column to the unedited one. With From 10, Width 6, Shift 2 and
        // ShownWidth 8, columns 0 and 1 are empty, column 2 copies strip column 10 and column 7
        // copies column 15.
        const std::int64_t source = std::int64_t{x} - shift;
        const std::int64_t column = std::int64_t{place.From} + source;
        // The first two tests keep the neighbouring glyphs' columns out of a widened or shifted
        // cell. The other two cover a cell whose file offset puts part of it outside the strip.
        if (source < 0 || source >= place.Width || column < 0 || column >= from.Width) {
            for (std::int32_t y = 0; y < from.Height; ++y) {
                putPixel(to.Pixels, to.Width, bytesPerPixel, left + x, y, background);  // the new cell is empty there
            }
            continue;
        }
        for (std::int32_t y = 0; y < from.Height; ++y) {
            const std::size_t in = pixelAt(from.Width, bytesPerPixel, static_cast<std::int32_t>(column), y);
            const std::size_t out = pixelAt(to.Width, bytesPerPixel, left + x, y);
            std::copy_n(from.Pixels.begin() + in, bytesPerPixel, to.Pixels + out);
        }
    }
    if (place.TouchUp == nullptr) {
        return;
    }
    for (const TPixelEdit& pixel : place.TouchUp->Pixels) {
        // Touch-ups are stored relative to the unedited cell, so they move with the ink. The limit
        // is the shown width, not the unedited one: a pixel painted in an added column is drawn,
        // and one that falls outside is skipped but stays in the edits.
        const std::int64_t x = std::int64_t{pixel.X} + shift;
        if (x >= 0 && x < place.ShownWidth && pixel.Y >= 0 && pixel.Y < to.Height) {
            putPixel(to.Pixels, to.Width, bytesPerPixel, left + static_cast<std::int32_t>(x), pixel.Y,
                     resolved(pixel.Value, ink));
        }
    }
}

// Writes the touch-up's pixels that lie in the cell, in a strip laid out as the unedited one.
template <typename TValueOf>
void paintInPlace(const TPlace& place, const TTouchUp& touchUp, TValueOf valueOf, int bytesPerPixel,
                  const TCanvas& to) {
    for (const TPixelEdit& pixel : touchUp.Pixels) {
        const std::int64_t x = std::int64_t{place.From} + pixel.X;
        // The test against the cell's width keeps a pixel once painted in a widened cell off the
        // neighbour when the widening is gone. valueOf is called after these tests, so it may read
        // the unedited strip at that place.
        if (pixel.X >= 0 && pixel.X < place.Width && x >= 0 && x < to.Width && pixel.Y >= 0 && pixel.Y < to.Height) {
            putPixel(to.Pixels, to.Width, bytesPerPixel, static_cast<std::int32_t>(x), pixel.Y, valueOf(pixel));
        }
    }
}

std::string characterName(std::uint16_t code, const TCodeTable& table) {
    // The code page is asked about single-byte codes; a larger code gets 0, which counts as not
    // visible and is shown by its number, such as "code 300".
    const char32_t character = code <= 0xFF ? table.ToUnicode(static_cast<std::uint8_t>(code)) : 0;
    // Spaces, control characters and the soft hyphen would leave a gap in a message, so they are
    // named by number too.
    const bool visible = character > 32 && character != 127 && character != 0xA0 && character != 0xAD &&
                         !(character >= 0x80 && character < 0xA0) && character != kNoCharacter;
    return visible ? Utf8Of(character) : "code " + std::to_string(code);
}

template <typename TEdit>
std::string asideLine(const char* what, const std::map<std::uint16_t, TEdit>& edits, const TCodeTable& table) {
    std::string names;
    for (const auto& entry : edits) {
        // The map's order lists the characters by ascending code. The caller passes at least one
        // edit, or the sentence would name nobody.
        names += (names.empty() ? "" : ", ") + characterName(entry.first, table);
    }
    return std::string(what) + " of " + names + " no longer fit: " +
           (edits.size() == 1 ? "its cell changed size" : "their cells changed size");
}

// The cells come from CharacterCells, which holds a code once, so the first match is its own cell.
// A missing character ends the edit with an error.
TCharCell ownCell(const std::vector<TCharCell>& cells, std::uint16_t code) {
    for (const TCharCell& cell : cells) {
        if (cell.Code == code) {
            return cell;
        }
    }
    throw EKerravelError("The font has no character " + std::to_string(code));
}

// Shared by resizing and shifting, and takes the final width and shift, not differences. The edits
// passed in stay as they were, also when a check throws.
TGlyphEdits withMetric(const TSFTFile& unedited, const TGlyphEdits& edits, std::uint16_t code,
                       std::int32_t width, std::int64_t shift) {
    const TCharCell cell = ownCell(CharacterCells(unedited), code);
    // The size recorded is the unedited cell's, even when the character was resized before,
    // because FitGlyphEdits compares against that one.
    const TCellSize size{cell.Width, stripOf(unedited).Height};
    if (!kCellWidths.Holds(width)) {
        throw EKerravelError(RefusalText("A character's width", kCellWidths, std::to_string(width)));
    }
    // The range is tested on the 64-bit sum, before it is narrowed to the stored 32 bits.
    if (!kInkShifts.Holds(shift)) {
        throw EKerravelError(RefusalText("A character's ink shift", kInkShifts, std::to_string(shift)));
    }
    TGlyphEdits result = edits;
    // An edit that changes nothing is removed, not stored. While one remains the strip is relaid,
    // so dropping the last one brings back the file's own offsets and gaps.
    if (width == size.Width && shift == 0) {
        result.Metrics.erase(code);
    } else {
        result.Metrics[code] = TMetricEdit{size, width, static_cast<std::int32_t>(shift)};
    }
    return result;
}

}  // namespace

std::vector<TCharCell> CharacterCells(const TSFTFile& document) {
    std::vector<TCharCell> cells;
    std::set<std::uint16_t> seen;
    for (const TSFTCharTable& table : document.Tables) {
        std::int32_t i = 0;
        for (const TSFTCharDef& def : table.Defs) {
            const std::uint16_t code = codeOf(table, i++);
            // The first definition of a repeated code wins, by the same rule as in layoutOf.
            // Offset and width are passed on as the file has them, negative ones included.
            if (seen.insert(code).second) {
                cells.push_back(TCharCell{code, def.XOffset, def.Width});
            }
        }
    }
    return cells;
}

TFittedEdits FitGlyphEdits(const TGlyphEdits& edits, const std::vector<TCharCell>& cells, std::int32_t height) {
    std::map<std::uint16_t, std::int32_t> widths;
    for (const TCharCell& cell : cells) {
        // emplace leaves an existing entry alone, so for a code listed twice the first cell
        // counts.
        widths.emplace(cell.Code, cell.Width);
    }
    // A changed height sets aside the edits of every character, since the strip has one height for
    // all its cells.
    const auto fits = [&](std::uint16_t code, const TCellSize& size) {
        const auto width = widths.find(code);
        return width != widths.end() && size == TCellSize{width->second, height};
    };
    TFittedEdits fitted;
    // Touch-ups and metric edits are judged separately, each by the cell size it recorded, so one
    // character can have its touch-up kept and its metric edit set aside.
    for (const auto& [code, touchUp] : edits.TouchUps) {
        (fits(code, touchUp.Cell) ? fitted.Fitting : fitted.Aside).TouchUps.emplace(code, touchUp);
    }
    for (const auto& [code, metric] : edits.Metrics) {
        (fits(code, metric.Cell) ? fitted.Fitting : fitted.Aside).Metrics.emplace(code, metric);
    }
    return fitted;
}

std::vector<std::string> AsideEditLines(const TGlyphEdits& aside, std::int32_t codePage) {
    std::vector<std::string> lines;
    // Returning here means that the code page is not looked up when there is nothing to report.
    if (aside.Empty()) {
        return lines;
    }
    const TCodeTable& table = CodeTableOf(codePage);
    if (!aside.TouchUps.empty()) {
        lines.push_back(asideLine("touch-ups", aside.TouchUps, table));
    }
    if (!aside.Metrics.empty()) {
        lines.push_back(asideLine("metric edits", aside.Metrics, table));
    }
    return lines;
}

std::uint16_t Rgb565(const TPalette& palette, std::uint8_t index) {
    const std::size_t at = std::size_t{index} * 3;
    // Keeps 5, 6 and 5 high bits: 255, 128, 8 become 31, 32 and 1, which pack to 0xFC01.
    return static_cast<std::uint16_t>(((palette[at] >> 3) << 11) | ((palette[at + 1] >> 2) << 5) | (palette[at + 2] >> 3));
}

std::uint16_t PenValue(std::int32_t bitsPerPixel, const TPalette& palette, std::uint8_t index) {
    // Depths other than 16 store the palette index itself.
    return bitsPerPixel == 16 ? Rgb565(palette, index) : index;
}

std::uint16_t BackgroundValue(const TBMHeader& header) {
    const std::int32_t key = header.TransparentColor();
    // The range test comes before the cast, so a key wider than 16 bits falls back to 0 and is not
    // cut to some other colour.
    const bool keyed = header.BitsPerPixel() == 16 && header.TransparentColorValid() && key > 0 && key <= 0xFFFF;
    return keyed ? static_cast<std::uint16_t>(key) : 0;
}

std::vector<std::uint8_t> FilledPixels(std::size_t count, int bytesPerPixel, std::uint16_t value) {
    try {
        // When the bytes of a pixel are equal, or there is just one, a single fill does. Other
        // values need their two bytes alternated: 0x1234 is written as 0x34, 0x12.
        if (bytesPerPixel != 2 || value == 0) {
            return std::vector<std::uint8_t>(count * static_cast<std::size_t>(bytesPerPixel), static_cast<std::uint8_t>(value));
        }
        std::vector<std::uint8_t> pixels(count * 2);
        for (std::size_t i = 0; i < pixels.size(); i += 2) {
            pixels[i] = static_cast<std::uint8_t>(value);
            pixels[i + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        return pixels;
    } catch (const std::bad_alloc&) {
        // A failed allocation and a size beyond what a vector can hold are reported to the caller
        // as the same error.
        throw EOutOfMemory();
    } catch (const std::length_error&) {
        throw EOutOfMemory();
    }
}

std::uint16_t PixelValue(const TBMImageView& image, int bytesPerPixel, std::int32_t x, std::int32_t y) {
    const std::size_t at = pixelAt(image.Width, bytesPerPixel, x, y);
    // Reads back what putPixel wrote. Like it, this trusts the caller for coordinates inside the
    // image.
    return bytesPerPixel == 2 ? static_cast<std::uint16_t>(image.Pixels[at] | (image.Pixels[at + 1] << 8))
                              : image.Pixels[at];
}

std::unique_ptr<TSFTFile> CopyDocument(const TSFTFile& document) {
    auto copy = std::make_unique<TSFTFile>();
    copy->FileName = document.FileName;
    copy->TemplateIndex = document.TemplateIndex;
    copy->BMHeader = document.BMHeader;
    copy->Palette = document.Palette;
    copy->Tables.Reserve(static_cast<std::size_t>(document.Tables.Count()));
    for (const TSFTCharTable table : document.Tables) {
        const std::int32_t count = table.Defs.Count();
        // The number of codes the bounds announce, 0 when they are reversed. A table whose
        // definitions match it can be added by its bounds directly.
        const std::int32_t ranged = table.LastChar >= table.FirstChar ? table.LastChar - table.FirstChar + 1 : 0;
        if (count == ranged) {
            (void)copy->Tables.Add(table.FirstChar, table.LastChar);
        } else {
            // Only AddCharTable makes a table whose count is not its codes' range: codes that kept the
            // low 16 bits of the numbers it was given. Numbers the same modulo 65536 make it again.
            std::int64_t first = std::int64_t{table.FirstChar} + (count == 0 ? 65536 : 0);
            // A table from 65530 to 4 with 11 definitions is asked for as 65530 to 65540, whose
            // low 16 bits are 65530 and 4 again. One with bounds 10 to 20 but no definitions is
            // asked for as 65546 to 20, a reversed range.
            const std::int64_t last = count == 0 ? table.LastChar : first + count - 1;
            const std::int64_t over = last - std::numeric_limits<std::int32_t>::max();
            // Rounds the excess up to whole steps of 65536, so an excess of 1 moves both ends down
            // by 65536. Their low 16 bits and the distance between them stay the same.
            const std::int64_t down = over > 0 ? (over + 65535) / 65536 * 65536 : 0;
            first -= down;
            copy->AddCharTable(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - (count == 0 ? 0 : down)));
        }
        TSFTCharTable to = copy->Tables.Get(copy->Tables.Count() - 1);
        // Overwrites the definitions of the table just added. It must have as many as the source,
        // which is why the bounds above were rebuilt with such care.
        std::copy(table.Defs.begin(), table.Defs.end(), to.Defs.begin());
    }
    copy->Header = document.Header;
    copy->Images.Reserve(static_cast<std::size_t>(document.Images.Count()));
    for (const TBMImageView image : document.Images) {
        // The pixels are copied into a buffer of the copy's own, so drawing on the copy cannot
        // reach the source image.
        copy->Images.Add(TBMImage{image.Width, image.Height, {image.Pixels.begin(), image.Pixels.end()}});
    }
    return copy;
}

TEditedDocument ApplyGlyphEdits(const TSFTFile& unedited, const TGlyphEdits& edits, std::uint16_t ink) {
    TEditedDocument result;
    result.Document = CopyDocument(unedited);
    // Leaving before stripOf lets a font whose image does not match its size still be copied when
    // there is nothing to draw.
    if (edits.Empty()) {
        return result;
    }
    const TBMImageView from = stripOf(unedited);
    // `fitted` has to live as long as the layout, whose places point into its Fitting part; moving
    // Aside out does not disturb that part.
    TFittedEdits fitted = FitGlyphEdits(edits, CharacterCells(unedited), from.Height);
    result.Aside = std::move(fitted.Aside);
    const int bytesPerPixel = unedited.BMHeader.BytesPerPixel();
    const TLayout layout = layoutOf(unedited, fitted.Fitting);
    if (!layout.Relaid) {
        const TCanvas to = canvasOf(*result.Document);
        for (const TPlace& place : layout.Places) {
            if (place.TouchUp != nullptr) {
                paintInPlace(place, *place.TouchUp, [ink](const TPixelEdit& pixel) { return resolved(pixel.Value, ink); },
                             bytesPerPixel, to);
            }
        }
        return result;
    }
    // The width is still 64 bits wide here, and it is checked before it is narrowed and before
    // memory is taken for the strip.
    CheckStripSize(layout.Width, from.Height, bytesPerPixel);
    TBMImage strip;
    strip.Width = static_cast<std::int32_t>(layout.Width);
    strip.Height = from.Height;
    const std::uint16_t background = BackgroundValue(unedited.BMHeader);
    strip.Pixels = FilledPixels(static_cast<std::size_t>(strip.Width) * static_cast<std::size_t>(strip.Height),
                                bytesPerPixel, background);
    const TCanvas to{strip.Width, strip.Height, strip.Pixels.data()};
    std::size_t next = 0;
    for (TSFTCharTable table : result.Document->Tables) {
        for (TSFTCharDef& def : table.Defs) {
            // The copy has the same tables and definition counts as the unedited document, and
            // layoutOf walked them in this order, so one running index pairs each definition with
            // its place.
            const TPlace& place = layout.Places[next++];
            def.XOffset = static_cast<std::int32_t>(place.To);
            def.Width = place.ShownWidth;
            composeCell(place, from, bytesPerPixel, ink, background, to);
        }
    }
    // The canvas points into this buffer, so the strip is handed over after the last cell is
    // drawn.
    result.Document->Images.Replace(0, std::move(strip));
    return result;
}

void RepaintTouchUps(const TSFTFile& unedited, const TGlyphEdits& before, const TGlyphEdits& after, std::uint16_t ink,
                     TSFTFile& document) {
    const TBMImageView from = stripOf(unedited);
    const int bytesPerPixel = unedited.BMHeader.BytesPerPixel();
    // One layout serves both states, since `before` and `after` must hold the same metric edits.
    // Were they to differ, the cells would be drawn at places the document does not have.
    const TLayout layout = layoutOf(unedited, after);
    const TCanvas to = canvasOf(document);
    for (const TPlace& place : layout.Places) {
        const auto old = before.TouchUps.find(place.Code);
        const TTouchUp* was = old == before.TouchUps.end() ? nullptr : &old->second;
        // Skips later definitions of a code and characters whose touch-up is the same in both
        // states, including those that have none in either.
        if (!place.Own || (was == nullptr ? place.TouchUp == nullptr : place.TouchUp != nullptr && *was == *place.TouchUp)) {
            continue;
        }
        if (layout.Relaid) {
            // Composing the cell anew also clears the old touch-up, so no separate restoring is
            // needed in a relaid strip.
            composeCell(place, from, bytesPerPixel, ink, BackgroundValue(unedited.BMHeader), to);
            continue;
        }
        // The old pixels are restored before the new ones are painted. The other way round, a
        // place in both touch-ups would end with its unedited value.
        if (was != nullptr) {
            paintInPlace(place, *was, [&](const TPixelEdit& pixel) {
                return PixelValue(from, bytesPerPixel, place.From + pixel.X, pixel.Y);
            }, bytesPerPixel, to);
        }
        if (place.TouchUp != nullptr) {
            paintInPlace(place, *place.TouchUp, [ink](const TPixelEdit& pixel) { return resolved(pixel.Value, ink); },
                         bytesPerPixel, to);
        }
    }
}

TGlyphEdits PaintedEdits(const TSFTFile& unedited, const TGlyphEdits& edits, const std::vector<TPaintPixel>& pixels,
                         std::optional<std::uint16_t> ink, std::vector<TPaintPixel>& loose) {
    loose.clear();
    const TBMImageView from = stripOf(unedited);
    const int bytesPerPixel = unedited.BMHeader.BytesPerPixel();
    const TLayout layout = layoutOf(unedited, edits);
    // Painted positions refer to the edited strip, whose width differs from the unedited one when
    // it is relaid.
    const std::int64_t width = layout.Relaid ? layout.Width : from.Width;
    // Which definition each column of the edited strip shows: the first whose cell holds it.
    std::vector<std::int32_t> owner(static_cast<std::size_t>(width), -1);
    for (std::size_t i = 0; i < layout.Places.size(); ++i) {
        const TPlace& place = layout.Places[i];
        const std::int64_t first = std::max<std::int64_t>(place.To, 0);
        const std::int64_t last = std::min<std::int64_t>(place.To + std::max(place.ShownWidth, 0), width);
        for (std::int64_t x = first; x < last; ++x) {
            // In a strip laid out by its file cells may overlap: with cells over columns 0 to 4
            // and 4 to 8, column 4 belongs to the earlier one.
            if (owner[static_cast<std::size_t>(x)] < 0) {
                owner[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(i);
            }
        }
    }
    // The changed pixels of each character painted on, by row and column, and its cell's width.
    struct TChanged {
        std::int32_t Width = 0;
        std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> Pixels;
    };
    std::map<std::uint16_t, TChanged> changed;
    for (TPaintPixel pixel : pixels) {
        if (pixel.X < 0 || pixel.X >= width || pixel.Y < 0 || pixel.Y >= from.Height) {
            continue;
        }
        if (bytesPerPixel == 1) {
            // Stored values have one byte here, so the high byte has to go before the comparison
            // with the unedited pixel.
            pixel.Value &= 0xFF;
        }
        const std::int32_t index = owner[static_cast<std::size_t>(pixel.X)];
        if (index < 0) {
            loose.push_back(pixel);  // a strip laid out by its file: the same place in the unedited one
            continue;
        }
        const TPlace& place = layout.Places[static_cast<std::size_t>(index)];
        // Undoes the layout and the shift: with To 20, Shift 2 and From 10, a pixel at X 25 is
        // column 3 of the unedited cell and column 13 of the unedited strip.
        const std::int64_t x = pixel.X - place.To - place.Shift();
        const std::int64_t column = place.From + x;
        const bool inCell = x >= 0 && x < place.Width && column >= 0 && column < from.Width;
        if (!place.Own) {
            // A code named again is carried as the file has it; so is a pixel painted on it.
            if (inCell) {
                // The position is turned back into one of the unedited strip, where loose pixels
                // get painted. A pixel beside the unedited cell has no place there and is dropped.
                loose.push_back(TPaintPixel{static_cast<std::int32_t>(column), pixel.Y, pixel.Value});
            }
            continue;
        }
        auto touched = changed.find(place.Code);
        if (touched == changed.end()) {
            touched = changed.emplace(place.Code, TChanged{place.Width, {}}).first;
            // The first pixel on a character loads its existing touch-up, so earlier painting
            // survives. Later pixels at the same place then replace earlier ones.
            if (place.TouchUp != nullptr) {
                for (const TPixelEdit& edit : place.TouchUp->Pixels) {
                    touched->second.Pixels[{edit.Y, edit.X}] = edit.Value;
                }
            }
        }
        // What shows there without a touch-up: the unedited pixel, or the background in a column
        // that widening or shifting added.
        const std::uint16_t before = inCell ? PixelValue(from, bytesPerPixel, static_cast<std::int32_t>(column), pixel.Y)
                                            : BackgroundValue(unedited.BMHeader);
        const auto key = std::make_pair(pixel.Y, static_cast<std::int32_t>(x));
        // This comes before the ink test, so painting ink over a pixel that already holds it in
        // the unedited glyph stores nothing.
        if (pixel.Value == before) {
            touched->second.Pixels.erase(key);
        } else {
            // An ink value of 0 is kept as a plain number and does not become kInk.
            touched->second.Pixels[key] = ink && *ink != 0 && pixel.Value == *ink ? TPixelEdit::kInk : pixel.Value;
        }
    }
    TGlyphEdits result = edits;
    for (const auto& [code, cell] : changed) {
        // With its last changed pixel undone, a character loses its touch-up entirely, so no empty
        // one is kept.
        if (cell.Pixels.empty()) {
            result.TouchUps.erase(code);
            continue;
        }
        TTouchUp& touchUp = result.TouchUps[code];
        // The unedited cell's size is recorded, not the shown one, so the touch-up fits again
        // whatever the metric edit does.
        touchUp.Cell = TCellSize{cell.Width, from.Height};
        touchUp.Pixels.clear();
        // The map's keys are row then column, which gives the row-by-row order TTouchUp promises;
        // the two are swapped back into X and Y here.
        for (const auto& [place, value] : cell.Pixels) {
            touchUp.Pixels.push_back(TPixelEdit{place.second, place.first, value});
        }
    }
    return result;
}

TGlyphEdits ResizedEdits(const TSFTFile& unedited, const TGlyphEdits& edits, std::uint16_t code, std::int32_t width) {
    const auto metric = edits.Metrics.find(code);
    // Resizing keeps the shift made so far, just as shifting keeps the width.
    return withMetric(unedited, edits, code, width, metric == edits.Metrics.end() ? 0 : metric->second.Shift);
}

TGlyphEdits ShiftedEdits(const TSFTFile& unedited, const TGlyphEdits& edits, std::uint16_t code, std::int32_t dx) {
    const auto metric = edits.Metrics.find(code);
    if (metric == edits.Metrics.end()) {
        // Without a metric edit the cell keeps its width, a negative one counting as 0 as it does
        // in a relaid strip.
        return withMetric(unedited, edits, code, std::max(ownCell(CharacterCells(unedited), code).Width, 0), dx);
    }
    // Shifts add up in 64 bits, so the range check sees the true sum. A shift of 3 followed by -3
    // at the unedited width removes the edit.
    return withMetric(unedited, edits, code, metric->second.Width, std::int64_t{metric->second.Shift} + dx);
}

std::vector<TStripPoint> StrokePoints(TStripPoint from, TStripPoint to, std::int32_t width, std::int32_t height) {
    // Bresenham's line: a fast drag leaves no gaps between the pointer's positions.
    std::vector<TStripPoint> points;
    // Differences of two 32-bit positions may not fit 32 bits, hence the wider type. dy is kept
    // negative so that one error term can weigh both directions.
    const std::int64_t dx = std::abs(std::int64_t{to.X} - from.X);
    const std::int64_t dy = -std::abs(std::int64_t{to.Y} - from.Y);
    const std::int32_t sx = from.X < to.X ? 1 : -1;
    const std::int32_t sy = from.Y < to.Y ? 1 : -1;
    std::int64_t error = dx + dy;
    TStripPoint at = from;
    // Equal ends give no points at all, as the starting point is left out.
    while (at.X != to.X || at.Y != to.Y) {
        // Both tests use the value from before this step, so x and y can advance together in a
        // diagonal move. From 0,0 to 3,1 the points are 1,0 then 2,1 then 3,1.
        const std::int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.X += sx;
        }
        if (twice <= dx) {
            error += dx;
            at.Y += sy;
        }
        // Points are tested one by one and the walk goes on outside the strip, so a stroke that
        // leaves it and comes back is still drawn where it re-enters.
        if (at.X >= 0 && at.Y >= 0 && at.X < width && at.Y < height) {
            points.push_back(at);
        }
    }
    return points;
}

}  // namespace kerravel
