/*
 * Adds, replaces and removes characters of a bitmap font whose cells are column ranges of one
 * shared strip image. Both changes work on copies: the tables become TTable values,
 * TDroppedColumns finds the columns that only leaving cells use, offsets are shifted and a new
 * strip is built. The font itself is written to last, through setTables and the replacing of image
 * 0, so a refused request leaves it as it was. Adding runs from WithoutPresentCodes through
 * RenderAddedGlyphs to AddGlyphs, which paints with TCellPainter, and the preview sends a small
 * sample font through the same AddGlyphs. Codes to add must be sorted and unique all along that
 * path, because runs, set differences and glyph indices are matched by position.
 */
#include "kerravel_characters.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "kerravel_edits.h"
#include "kerravel_limits.h"
#include "kerravel_strip_size.h"
#include "kerravel_templates.h"

namespace kerravel {

namespace {

// Only spaces and tabs count as blanks, and a text of nothing else gives an empty string. For "
// 138 " the first kept index is 1 and the last is 3, so 3 - 1 + 1 = 3 characters are taken.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string plural(std::size_t count, const char* one, const char* many) { return count == 1 ? one : many; }

// A code of a range; what is wrong with it goes into `error`.
std::int32_t codeOf(const std::string& text, const std::string& item, std::string& error) {
    // Digits alone pass, so a blank or a sign inside the code is refused here and std::stoi below
    // always has digits to read. The -1 returned on refusal is no code; callers go by it or by
    // `error`.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        error = "'" + item + "' is not a character code or a range of codes like 138-159";
        return -1;
    }
    // Leading zeros pad a decimal code, as in 007, however many there are.
    const auto first = text.find_first_not_of('0');
    // A text of zeros only has no first other digit, so it becomes "0"; "007" becomes "7".
    const std::string digits = first == std::string::npos ? "0" : text.substr(first);
    // The length is tested first, so std::stoi sees at most 999 and cannot overflow, however long
    // the number typed is.
    if (digits.size() > 3 || !kCharCodes.Holds(std::stoi(digits))) {
        error = RefusalText("Each code", kCharCodes, "'" + item + "'");
        return -1;
    }
    return std::stoi(digits);
}

// A table being changed. The font's own list only grows at its end, so the changed tables are
// worked on as these and written back as a new list.
struct TTable {
    // Defs decides which codes the table holds, counted from FirstChar; LastChar is carried along
    // as stored and need not agree with that count.
    std::uint16_t FirstChar = 0;
    std::uint16_t LastChar = 0;
    std::vector<TSFTCharDef> Defs;
};

// Copies, so that a refused change leaves the font's own tables as they were.
std::vector<TTable> copyOf(const TSFTCharTables& tables) {
    std::vector<TTable> copy;
    copy.reserve(static_cast<std::size_t>(tables.Count()));
    for (const TSFTCharTable table : tables) {
        copy.push_back(TTable{table.FirstChar, table.LastChar, {table.Defs.begin(), table.Defs.end()}});
    }
    return copy;
}

// Builds the whole list in a separate font and moves it over at the end, so an exception while
// tables are being made leaves the given font alone. The header's table count is set from the new
// list, to keep the two in step.
void setTables(TSFTFile& font, const std::vector<TTable>& tables) {
    TSFTFile made;
    made.Tables.Reserve(tables.size());
    for (const TTable& table : tables) {
        // A table whose count is not its codes' range is one AddCharTable made from codes beyond 16
        // bits; it makes the same codes and count again from these.
        const auto count = static_cast<std::int64_t>(table.Defs.size());
        // LastChar is at most 65535, so a first code raised by 0x10000 is above it and the range
        // is empty, while its low 16 bits are still FirstChar. A table of 40 to 39 is asked for as
        // 65576 to 39.
        if (count == 0) {
            made.AddCharTable(table.FirstChar + 0x10000, table.LastChar);
        } else {
            // The last code comes from the count and not from LastChar: a FirstChar of 65530 with
            // 10 definitions asks for 65530 to 65539.
            made.AddCharTable(table.FirstChar, static_cast<std::int32_t>(table.FirstChar + count - 1));
        }
        // The table just added is the last of the list. Its definitions must be as many as those
        // copied in, since std::copy checks no bounds; the codes asked for above are chosen to
        // give that count.
        TSFTCharTable added = made.Tables.Get(made.Tables.Count() - 1);
        std::copy(table.Defs.begin(), table.Defs.end(), added.Defs.begin());
    }
    font.Tables = std::move(made.Tables);
    font.Header.SetNumTables(font.Tables.Count());
}

// One overload for the font's own tables and one for the working copies, so that `holds` serves
// both.
std::int32_t countOf(const TSFTCharTable& table) { return table.Defs.Count(); }
std::int32_t countOf(const TTable& table) { return static_cast<std::int32_t>(table.Defs.size()); }

// A table whose codes run from FirstChar to LastChar, one definition each.
bool isRange(const TTable& table) {
    // 65 to 67 with three definitions is a range. A table without definitions, or with a count
    // that differs from its codes, is not, and placeRun then never grows it.
    return countOf(table) > 0 && std::int32_t{table.LastChar} - table.FirstChar + 1 == countOf(table);
}

// Goes by the number of definitions, so a code that passes has a definition at index code -
// FirstChar. With FirstChar 65 and three definitions 67 is held, but 68 gives 3, which is not
// below the count.
template <typename TAnyTable>
bool holds(const TAnyTable& table, std::int32_t code) {
    return code >= table.FirstChar && code - table.FirstChar < countOf(table);
}

bool fontHolds(const std::vector<TTable>& tables, std::int32_t code) {
    return std::any_of(tables.begin(), tables.end(), [code](const TTable& t) { return holds(t, code); });
}

// Runs of consecutive codes, from sorted codes.
std::vector<TCharRange> runsOf(const std::vector<std::uint8_t>& sorted) {
    // Codes 65, 66, 68 give the runs 65-66 and 68-68. The codes must be unique as well as sorted:
    // a repeated code would open a second run.
    std::vector<TCharRange> runs;
    for (const std::uint8_t code : sorted) {
        if (!runs.empty() && runs.back().Last + 1 == code) {
            runs.back().Last = code;
        } else {
            runs.push_back({code, code});
        }
    }
    return runs;
}

// Puts a run of new codes, whose definitions are given, into the tables: at the end of a table
// that ends just before it, at the start of one that begins just after it, or as a table of its
// own before the first table that begins after it.
void placeRun(std::vector<TTable>& tables, const TCharRange& run, const std::vector<TSFTCharDef>& defs) {
    // Growing at the end is tried on every table before growing at the start. A run 68-70 between
    // tables 65-67 and 71-80 makes the first one 65-70; the two tables are not joined into one.
    for (TTable& table : tables) {
        if (isRange(table) && table.LastChar + 1 == run.First) {
            table.Defs.insert(table.Defs.end(), defs.begin(), defs.end());
            table.LastChar = static_cast<std::uint16_t>(run.Last);
            return;
        }
    }
    for (TTable& table : tables) {
        if (isRange(table) && table.FirstChar == run.Last + 1) {
            // The definitions go in front and FirstChar moves down by as many codes, so the old
            // definitions still belong to their old codes.
            table.Defs.insert(table.Defs.begin(), defs.begin(), defs.end());
            table.FirstChar = static_cast<std::uint16_t>(run.First);
            return;
        }
    }
    // When no table begins after the run, this is the end of the list and the run becomes the last
    // table.
    const auto after =
        std::find_if(tables.begin(), tables.end(), [&run](const TTable& t) { return t.FirstChar > run.Last; });
    tables.insert(after, TTable{static_cast<std::uint16_t>(run.First), static_cast<std::uint16_t>(run.Last), defs});
}

// Columns From to To (past the last) of a strip.
struct TColumnRun {
    // 64 bits wide, so that an offset plus a width, each of 32 bits, cannot overflow.
    std::int64_t From = 0;
    std::int64_t To = 0;
};

// The columns of any of the runs, as runs in order that neither overlap nor touch.
std::vector<TColumnRun> unitedRuns(std::vector<TColumnRun> runs) {
    // Sorting by start means that a run can only join the last one collected. Since `<=` also
    // joins runs that merely touch, [0,4), [4,6) and [9,12) become [0,6) and [9,12).
    std::sort(runs.begin(), runs.end(), [](const TColumnRun& a, const TColumnRun& b) { return a.From < b.From; });
    std::vector<TColumnRun> united;
    for (const TColumnRun& run : runs) {
        if (!united.empty() && run.From <= united.back().To) {
            united.back().To = std::max(united.back().To, run.To);
        } else {
            united.push_back(run);
        }
    }
    return united;
}

// The columns of `from` that are in none of `less`, both as unitedRuns gives them.
std::vector<TColumnRun> runsLess(const std::vector<TColumnRun>& from, const std::vector<TColumnRun>& less) {
    // Walks both lists once from left to right, with `at` as the first column not yet settled. For
    // [0,10) less [2,4) and [6,12), it keeps [0,2), moves to 4, keeps [4,6), moves to 12, and has
    // nothing left to add.
    std::vector<TColumnRun> left;
    std::size_t next = 0;
    for (const TColumnRun& run : from) {
        std::int64_t at = run.From;
        // A run that ends by `at` cannot matter to this or any later run of `from`, so it is
        // passed for good. The loop below counts with its own index, because a run of `less` may
        // reach into the next run of `from` and must be met again there.
        while (next < less.size() && less[next].To <= at) {
            ++next;
        }
        for (std::size_t i = next; i < less.size() && less[i].From < run.To; ++i) {
            if (less[i].From > at) {
                left.push_back({at, less[i].From});
            }
            at = std::max(at, less[i].To);
        }
        if (at < run.To) {
            left.push_back({at, run.To});
        }
    }
    return left;
}

// The columns only the cells of leaving codes use, and where every other column moves once they
// are gone. Runs, not a mark per column, since a strip of no rows can be 2^31 columns wide.
class TDroppedColumns {
public:
    // Sorts the columns of all cells into those of leaving codes and those of staying ones, then
    // takes the second from the first. If a leaving cell covers [0,10) and a staying one [8,15),
    // only [0,8) is dropped. `leaving` is called here only and not kept.
    template <typename TLeaving>
    TDroppedColumns(const TSFTCharTables& tables, std::int32_t width, const TLeaving& leaving)
        : width_(std::max(width, 0)) {
        std::vector<TColumnRun> leavingRuns;
        std::vector<TColumnRun> keptRuns;
        for (const TSFTCharTable table : tables) {
            for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
                const TSFTCharDef& def = table.Defs.Get(i);
                // The cell is cut to the strip: a negative offset starts at 0, a negative width
                // counts as 0 and the end stops at the strip's width. A cell with nothing left
                // inside the strip is ignored below.
                const TColumnRun run{std::max<std::int64_t>(def.XOffset, 0),
                                     std::min<std::int64_t>(std::int64_t{def.XOffset} + std::max(def.Width, 0), width_)};
                if (run.From < run.To) {
                    (leaving(table.FirstChar + i) ? leavingRuns : keptRuns).push_back(run);
                }
            }
        }
        dropped_ = runsLess(unitedRuns(leavingRuns), unitedRuns(keptRuns));
        // before_[i]: how many dropped columns lie left of run i.
        before_.assign(dropped_.size() + 1, 0);
        for (std::size_t i = 0; i < dropped_.size(); ++i) {
            // Dropped runs [2,5) and [8,10) give 0, 3, 5: one entry more than there are runs, the
            // last being the total.
            before_[i + 1] = before_[i] + dropped_[i].To - dropped_[i].From;
        }
    }

    // before_ has an entry even when nothing is dropped, so this is 0 then.
    [[nodiscard]] std::int64_t Count() const { return before_.back(); }

    // Where column x lies once the dropped columns are gone.
    [[nodiscard]] std::int32_t Shifted(std::int32_t x) const {
        // Only the lookup is limited to the strip; x itself is not. With [2,5) and [8,10) dropped
        // from a strip of 10 columns, column 4 moves to 2, column 6 to 3, and an offset of 20 past
        // the end to 15. A negative offset stays as it is.
        const std::int64_t at = std::clamp<std::int64_t>(x, 0, width_);
        // The first run that ends after `at`; the columns of it left of `at` count too.
        const auto run = std::upper_bound(dropped_.begin(), dropped_.end(), at,
                                          [](std::int64_t column, const TColumnRun& r) { return column < r.To; });
        // If no run ends after `at`, this is the index of the extra last entry, which counts every
        // dropped column.
        const auto index = static_cast<std::size_t>(run - dropped_.begin());
        const std::int64_t inside = run != dropped_.end() && run->From < at ? at - run->From : 0;
        return static_cast<std::int32_t>(x - (before_[index] + inside));
    }

    // The strip without the dropped columns.
    [[nodiscard]] TBMImage StripLess(const TBMImageView& image, int bytesPerPixel) const {
        // Rows are found by width_, so the image must be the strip whose width the constructor was
        // given, and its bytes must have passed checkImage.
        TBMImage strip;
        strip.Width = static_cast<std::int32_t>(width_ - Count());
        strip.Height = image.Height;
        const auto bytes = static_cast<std::size_t>(bytesPerPixel);
        // A strip without rows or columns has no pixels, but its new width and height are still
        // returned.
        if (strip.Width <= 0 || strip.Height <= 0) {
            return strip;
        }
        try {
            // The full size is reserved at once, so the inserts below do not allocate and running
            // out of memory shows here, before anything is copied.
            strip.Pixels.reserve(static_cast<std::size_t>(strip.Width) * static_cast<std::size_t>(image.Height) * bytes);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        // What is kept is the whole strip less the dropped runs, so each row is copied in a few
        // blocks and not column by column.
        const std::vector<TColumnRun> kept = runsLess({TColumnRun{0, width_}}, dropped_);
        for (std::int32_t y = 0; y < image.Height; ++y) {
            const std::uint8_t* row = image.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * bytes;
            for (const TColumnRun& run : kept) {
                strip.Pixels.insert(strip.Pixels.end(), row + static_cast<std::size_t>(run.From) * bytes,
                                    row + static_cast<std::size_t>(run.To) * bytes);
            }
        }
        return strip;
    }

private:
    std::int64_t width_;
    // In order and apart from each other, which the binary search in Shifted relies on.
    std::vector<TColumnRun> dropped_;
    std::vector<std::int64_t> before_;
};

// The strip's pixel bytes must be all there before any column of it is moved.
void checkImage(const TBMImageView& image, int bytesPerPixel) {
    // The product is taken in 64 bits, and the sides are tested before the casts, which would turn
    // a negative one into a huge number. The size must match exactly: 10 x 12 pixels of 2 bytes
    // need 240 bytes, and a strip without area needs none.
    const std::uint64_t count = image.Width > 0 && image.Height > 0
                                    ? static_cast<std::uint64_t>(image.Width) * static_cast<std::uint64_t>(image.Height) *
                                          static_cast<std::uint64_t>(bytesPerPixel)
                                    : 0;
    if (image.Pixels.size() != count) {
        throw EKerravelError("Image 0 does not hold Width x Height pixels");
    }
}

// The glyphs composed in the request's style, as cells of the font's strip: row r of the composed
// strip lands on strip row r + shift, so that the glyphs stand on the baseline.
class TCellPainter {
public:
    // Blank cells, which have no font, get a plain style without the request's. The shift joins
    // two baselines: with 20 wanted in the strip, 15 in the glyphs and a top margin of 1, it is 4,
    // so composed row 16, the glyph baseline below the margin, lands on strip row 20.
    TCellPainter(const TSFTFile& font, const TAddCharsRequest& request, const TGlyphSet& glyphs)
        : height_(std::max(font.Images.Get(0).Height, 0)),
          bytes_(font.BMHeader.BytesPerPixel()),
          background_(BackgroundValue(font.BMHeader)),
          request_(request),
          glyphs_(glyphs),
          style_(request.Font ? request.Choices.Style : TInkStyle{}),
          shift_(std::int64_t{AddedBaseline(font, request, glyphs)} - glyphs.Baseline - style_.MarginTop()) {}

    [[nodiscard]] std::int32_t Height() const { return height_; }
    // The width of glyph i's cell, grown by the style's margins.
    [[nodiscard]] std::int32_t Width(std::size_t glyph) const { return style_.GrownWidth(glyphs_.Glyphs[glyph].Width); }

    // Draws the cells, once the strip they go into is known to be possible.
    void Compose() {
        // Must run before Paint, which reads the composed strip and the starts set here; Width and
        // Clipped do without it. Composed widths of 5, 7 and 4 give starts 0, 5 and 12.
        composed_ = ComposeGlyphs(glyphs_, StripInkIndex(request_.Palette, request_.SelectedColor), style_);
        lefts_.reserve(composed_.Widths.size());
        std::size_t left = 0;
        for (const std::int32_t width : composed_.Widths) {
            lefts_.push_back(left);
            left += static_cast<std::size_t>(width);
        }
    }

    // Ink the cell does not show: beside it, or above or below the strip.
    [[nodiscard]] bool Clipped(const TGlyphRecord& glyph) const {
        // A blank glyph, such as a space, has nothing to lose, wherever its cell lies.
        if (glyph.Ink.Empty()) {
            return false;
        }
        // Top and bottom are moved to strip rows by the top margin and the shift, while left and
        // right are compared with the glyph's own width before the margins. Ink from row 0 with a
        // margin of 1 and a shift of -3 starts at row -2, so it is clipped. Bottom is one past the
        // last ink row, so a bottom equal to the height still fits.
        const std::int64_t top = glyph.Ink.Top + style_.MarginTop() + shift_;
        const std::int64_t bottom = glyph.Ink.Bottom + style_.MarginTop() + shift_;
        return glyph.Ink.Left < 0 || glyph.Ink.Right > glyph.Width || top < 0 || bottom > height_;
    }

    // Writes glyph i's cell into rows of `stride` bytes from column `left`: its indices in an 8-bit
    // strip, their colours as 5-6-5 in a 16-bit one.
    void Paint(std::size_t glyph, std::uint8_t* strip, std::size_t stride, std::size_t left) const {
        // Writes every strip row of the cell, also those the composed strip does not reach, so
        // that an old glyph in a reused cell is wholly covered. `stride` counts bytes, `left`
        // columns. With a shift of 4, strip row 2 would need composed row -2, so `in` is null and
        // the row is written without ink.
        const auto width = static_cast<std::size_t>(composed_.Widths[glyph]);
        const auto bytes = static_cast<std::size_t>(bytes_);
        const TBMImage& image = composed_.Image;
        for (std::int32_t y = 0; y < height_; ++y) {
            std::uint8_t* out = strip + static_cast<std::size_t>(y) * stride + left * bytes;
            const std::int64_t row = y - shift_;
            const std::uint8_t* in = row >= 0 && row < image.Height
                                         ? image.Pixels.data() + static_cast<std::size_t>(row) *
                                                                     static_cast<std::size_t>(image.Width) +
                                               lefts_[glyph]
                                         : nullptr;
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t index = in != nullptr ? in[x] : 0;
                if (bytes_ == 2) {
                    // Index 0 stands for no ink, so it takes the strip's background and not the
                    // palette's colour 0.
                    const std::uint16_t value = index == 0 ? background_ : Rgb565(request_.Palette, index);
                    // 16-bit pixels are stored low byte first: 0xF81F is written as 1F, F8.
                    out[2 * x] = static_cast<std::uint8_t>(value & 0xFF);
                    out[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
                } else {
                    out[x] = index;
                }
            }
        }
    }

private:
    std::int32_t height_;
    int bytes_;
    std::uint16_t background_;  // what a 16-bit cell shows where no ink is: the colour key
    // The request and the glyphs are held by reference, so both must outlive the painter.
    const TAddCharsRequest& request_;
    const TGlyphSet& glyphs_;
    TInkStyle style_;
    TComposedStrip composed_;
    // Must stay declared after style_: members are initialised in this order, and the shift is
    // worked out from the style's top margin. It is negative when the glyphs have to move up.
    std::int64_t shift_;
    std::vector<std::size_t> lefts_;
};

// Whether another definition's cell shares a column with [left, left + width).
bool sharedCell(const std::vector<TTable>& tables, std::int32_t code, std::int32_t left, std::int32_t width) {
    // Both ranges leave out their end, so cells that only touch do not share: [10,15) and [15,20)
    // are apart, [10,15) and [14,20) are not. Definitions of the same code in other tables are
    // passed over, since they show the same character.
    for (const TTable& table : tables) {
        for (std::int32_t i = 0; i < countOf(table); ++i) {
            const TSFTCharDef& def = table.Defs[static_cast<std::size_t>(i)];
            if (table.FirstChar + i != code && def.Width > 0 &&
                std::int64_t{def.XOffset} < std::int64_t{left} + width &&
                std::int64_t{left} < std::int64_t{def.XOffset} + def.Width) {
                return true;
            }
        }
    }
    return false;
}

void checkCodes(const std::vector<std::uint8_t>& codes) {
    if (codes.empty()) {
        throw EKerravelError("No character codes given");
    }
    // is_sorted lets equal neighbours pass, so adjacent_find is needed to refuse a code given
    // twice.
    if (!std::is_sorted(codes.begin(), codes.end()) || std::adjacent_find(codes.begin(), codes.end()) != codes.end()) {
        throw EKerravelError("The characters to add must be given in order, each once");
    }
}

// AddGlyphs pairs glyph i with code i, so both lists must match in length and order. The sizes are
// compared first, which keeps Codes[i] within bounds, and a negative width is refused before it is
// cast for the coverage size.
void checkOwnGlyphs(const TAddCharsRequest& request, const TGlyphSet& glyphs) {
    bool same = glyphs.Glyphs.size() == request.Codes.size();
    for (std::size_t i = 0; same && i < glyphs.Glyphs.size(); ++i) {
        const TGlyphRecord& glyph = glyphs.Glyphs[i];
        same = glyph.Code == request.Codes[i] && glyph.Width >= 0 &&
               glyph.Coverage.size() == static_cast<std::size_t>(glyph.Width) * static_cast<std::size_t>(std::max(glyphs.Height, 0));
    }
    if (!same) {
        throw EKerravelError("The glyphs drawn are not those of the characters to add");
    }
}

}  // namespace

// Marks each named code in a table of 256 and reads the marks back in order, so the result is
// sorted and unique whatever the text's order: "68, 65-66,65" gives 65, 66, 68. A refused text
// comes back with its error and without codes, even if earlier items were good.
TCodeRanges ReadCodeRanges(const std::string& text) {
    TCodeRanges read;
    std::vector<bool> named(256, false);
    std::size_t start = 0;
    // A missing comma counts as one at the end of the text, so the start then lies past the end
    // and the loop stops: "65" has its end at 2 and the next start at 3.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = trimmed(text.substr(start, comma - start));
        start = comma + 1;
        // Blank items are passed over, so "65,,66" and a comma at the end are accepted.
        if (item.empty()) {
            continue;
        }
        const std::size_t dash = item.find('-');
        // Without a dash substr takes the whole item. An item that starts with a dash leaves an
        // empty first code, which codeOf refuses, and in "1-2-3" the rest "2-3" is refused for its
        // dash.
        const std::int32_t first = codeOf(trimmed(item.substr(0, dash)), item, read.Error);
        // A single code is a range of one. After a refused first code the second is not read, so
        // the first error is the one told.
        const std::int32_t last =
            dash == std::string::npos || first < 0 ? first : codeOf(trimmed(item.substr(dash + 1)), item, read.Error);
        if (!read.Error.empty()) {
            return TCodeRanges{{}, read.Error};
        }
        if (last < first) {
            return TCodeRanges{{}, "'" + item + "' is not a range: its first code is above its last"};
        }
        // The counter is wider than a byte so that a range ending at 255 can finish; a byte would
        // wrap to 0. The index needs no check only because kCharCodes keeps codeOf's results
        // within the 256 marks.
        for (std::int32_t code = first; code <= last; ++code) {
            named[static_cast<std::size_t>(code)] = true;
        }
    }
    for (std::size_t code = 0; code < named.size(); ++code) {
        if (named[code]) {
            read.Codes.push_back(static_cast<std::uint8_t>(code));
        }
    }
    // Reached by an empty text or one of blanks and commas alone, which no item has refused.
    if (read.Codes.empty()) {
        read.Error = "No character codes given";
    }
    return read;
}

// ReadCodeRanges for callers that want an exception in place of an error text. The move is written
// out because a member of a local object is not moved by a plain return.
std::vector<std::uint8_t> ParseCodeRanges(const std::string& text) {
    TCodeRanges read = ReadCodeRanges(text);
    if (!read.Error.empty()) {
        throw EKerravelError(read.Error);
    }
    return std::move(read.Codes);
}

// Finds the lowest ink row of each digit and capital letter in the strip and returns the row just
// below the one most of them end on. Cells that end at 20, 20, 21 and 20 give 20. There is no
// answer without an image, with pixels that do not fit its size, or when none of those characters
// has ink.
std::optional<std::int32_t> EstimateBaseline(const TSFTFile& font) {
    if (font.Images.Count() == 0) {
        return std::nullopt;
    }
    const TBMImageView image = font.Images.Get(0);
    const int bytes = font.BMHeader.BytesPerPixel();
    // Pixels that do not fit the size give no estimate here, where checkImage would throw. The
    // sides are known to be positive before they are cast.
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) *
                                    static_cast<std::size_t>(bytes)) {
        return std::nullopt;
    }
    const std::uint16_t background = BackgroundValue(font.BMHeader);
    // How many of the letters end on each row.
    std::vector<int> endingOn(static_cast<std::size_t>(image.Height) + 1, 0);
    for (const TSFTCharTable table : font.Tables) {
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const std::int32_t code = table.FirstChar + i;
            const TSFTCharDef& def = table.Defs.Get(i);
            const bool letter = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
            // The cell is cut to the strip so that PixelValue is asked only for columns that
            // exist; a cell wholly outside is left out of the count.
            const std::int64_t left = std::max<std::int64_t>(def.XOffset, 0);
            const std::int64_t right = std::min<std::int64_t>(std::int64_t{def.XOffset} + def.Width, image.Width);
            if (!letter || left >= right) {
                continue;
            }
            std::int32_t bottom = 0;
            for (std::int32_t y = 0; y < image.Height; ++y) {
                // The first ink found raises `bottom` above y, which ends the row early. Rows run
                // downwards, so the last one with ink wins: ink last seen in row 19 gives 20,
                // which is why endingOn has one entry more than the strip has rows.
                for (std::int64_t x = left; x < right && bottom <= y; ++x) {
                    if (PixelValue(image, bytes, static_cast<std::int32_t>(x), y) != background) {
                        bottom = y + 1;
                    }
                }
            }
            // A blank cell keeps 0 and is not counted, so a highest count of 0 below means that no
            // letter was found.
            if (bottom > 0) {
                ++endingOn[static_cast<std::size_t>(bottom)];
            }
        }
    }
    // The row most of them end on; a round letter that dips below does not move it.
    const auto most = std::max_element(endingOn.begin(), endingOn.end());
    if (*most == 0) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(most - endingOn.begin());
}

// The result keeps the order of `codes`, so sorted codes give sorted ones, as the set difference
// in WithoutPresentCodes needs. A code held by several tables is listed once.
std::vector<std::uint8_t> PresentCodes(const TSFTFile& font, const std::vector<std::uint8_t>& codes) {
    std::vector<std::uint8_t> present;
    for (const std::uint8_t code : codes) {
        const bool held = std::any_of(font.Tables.begin(), font.Tables.end(),
                                      [code](const TSFTCharTable t) { return holds(t, code); });
        if (held) {
            present.push_back(code);
        }
    }
    return present;
}

// The glyphs come back in the order of the request's codes, as checkOwnGlyphs demands. Without a
// font the renderer is not used at all: every code gets a blank glyph of EmptyWidth, with a
// negative width taken as 0.
TGlyphSet RenderAddedGlyphs(const TAddCharsRequest& request, TTextRenderer& renderer) {
    checkCodes(request.Codes);
    if (!request.Font) {
        TGlyphSet empty;
        empty.CodePage = request.CodePage;
        for (const std::uint8_t code : request.Codes) {
            TGlyphRecord glyph;
            glyph.Code = code;
            glyph.Width = std::max(request.EmptyWidth, 0);
            empty.Glyphs.push_back(std::move(glyph));
        }
        return empty;
    }
    // A font of just these codes, in their order, drawn as any font is.
    TSFTFile codes;
    // Each run becomes a table of its own, so only the codes asked for are drawn and none of those
    // between the runs.
    for (const TCharRange& run : runsOf(request.Codes)) {
        codes.AddCharTable(run.First, run.Last);
    }
    return RenderGlyphs(codes, renderer, *request.Font, request.Choices.Options, request.CodePage);
}

// Takes the request's own baseline first, then the one estimated from the font's letters, then
// that of the glyphs drawn.
std::int32_t AddedBaseline(const TSFTFile& font, const TAddCharsRequest& request, const TGlyphSet& glyphs) {
    if (request.Baseline) {
        return *request.Baseline;
    }
    const TInkStyle style = request.Font ? request.Choices.Style : TInkStyle{};
    if (const std::optional<std::int32_t> estimated = EstimateBaseline(font)) {
        // The estimate is where finished ink ends, any margin below included. With an estimate of
        // 21 and a bottom margin of 1 the baseline is 20, so that new ink grown by that margin
        // also ends at 21.
        return *estimated - style.MarginBottom();
    }
    // This makes the painter's shift 0, so the composed strip is laid from row 0 of the font's
    // strip.
    return glyphs.Baseline + style.MarginTop();
}

// Unless SkipPresent is set the request comes back unchanged, and codes the font has are left for
// the callers to refuse or replace.
TAddCharsRequest WithoutPresentCodes(const TSFTFile& font, const TAddCharsRequest& request) {
    TAddCharsRequest lacking = request;
    if (!request.SkipPresent) {
        return lacking;
    }
    const std::vector<std::uint8_t> present = PresentCodes(font, request.Codes);
    lacking.Codes.clear();
    // Both lists must be sorted. Codes 65, 66, 67 in a font that has 66 leave 65 and 67 to add,
    // and 66 joins the skipped ones.
    std::set_difference(request.Codes.begin(), request.Codes.end(), present.begin(), present.end(),
                        std::back_inserter(lacking.Codes));
    lacking.Skipped.insert(lacking.Skipped.end(), present.begin(), present.end());
    // An error only if skipping emptied the list; a request that had no codes to begin with is
    // left to checkCodes.
    if (lacking.Codes.empty() && !present.empty()) {
        throw EKerravelError("The font has " + std::string(present.size() == 1 ? "the character " : "every character ") +
                             CodeListText(present, request.CodePage) + " already: there is nothing to add");
    }
    return lacking;
}

// Runs in a fixed order: refusals, the report, which codes move, new offsets, the size check, and
// only then composing and painting. SkipPresent is not looked at here, so codes to be skipped must
// already have been taken out by WithoutPresentCodes.
TRenderReport AddGlyphs(TSFTFile& font, const TAddCharsRequest& request, const TGlyphSet& glyphs) {
    checkCodes(request.Codes);
    checkOwnGlyphs(request, glyphs);
    const std::int32_t bits = font.BMHeader.BitsPerPixel();
    if (bits != 8 && bits != 16) {
        throw EKerravelError("The font has " + std::to_string(bits) +
                             " bits per pixel; characters can be added to 8-bit and 16-bit fonts only");
    }
    const TBMImageView image = font.Images.Get(0);
    const int bytesPerPixel = font.BMHeader.BytesPerPixel();
    checkImage(image, bytesPerPixel);
    const std::vector<std::uint8_t> present = PresentCodes(font, request.Codes);
    if (!present.empty() && !request.Replace) {
        throw EKerravelError("The font already has " + plural(present.size(), "character ", "characters ") +
                             CodeListText(present, request.CodePage));
    }

    TRenderReport report;
    report.CodePage = request.CodePage;
    // Blank cells have no face and nothing drawn, so these parts of the report stay as they start
    // out.
    if (request.Font) {
        const TRenderReport drawn = ReportRender(glyphs, *request.Font);
        report.FaceAsked = drawn.FaceAsked;
        report.FaceDrawn = drawn.FaceDrawn;
        report.Substituted = drawn.Substituted;
        report.MissingCodes = drawn.MissingCodes;
    }
    report.SkippedCodes = request.Skipped;
    TCellPainter painter(font, request, glyphs);
    for (const TGlyphRecord& glyph : glyphs.Glyphs) {
        // A missing glyph is not listed as clipped.
        if (!glyph.Missing && painter.Clipped(glyph)) {
            report.ClippedCodes.push_back(glyph.Code);
        }
    }
    // At 16 bits the two colours are compared after conversion, since different palette colours
    // can become the same 5-6-5 value. Blank cells draw no ink, so neither branch warns about
    // them. An unseen colour only adds a warning; the characters are added all the same.
    if (request.Font && bytesPerPixel == 1) {
        CheckInkColour(report, request.Palette, request.SelectedColor, font.BMHeader.TransparentColor());
    } else if (const std::uint16_t background = BackgroundValue(font.BMHeader);
               request.Font && Rgb565(request.Palette, static_cast<std::uint8_t>(request.SelectedColor & 0xFF)) == background) {
        report.Warnings.push_back("The glyphs are drawn in colour " + std::to_string(request.SelectedColor & 0xFF) +
                                  ", which at 16 bits is " + (background == 0 ? "black" : "the colour key") +
                                  ", the strip's background: they cannot be seen");
    }

    // A replaced code keeps its cell when it keeps its width and the cell is its own; otherwise its
    // old columns leave the strip as on removing it, and it is drawn at the end.
    std::vector<bool> moving(256, false);
    {
        const std::vector<TTable> old = copyOf(font.Tables);
        for (std::size_t i = 0; i < glyphs.Glyphs.size(); ++i) {
            const TGlyphRecord& glyph = glyphs.Glyphs[i];
            for (const TTable& table : old) {
                if (!holds(table, glyph.Code)) {
                    continue;
                }
                const TSFTCharDef& def = table.Defs[static_cast<std::size_t>(glyph.Code - table.FirstChar)];
                // A cell can be painted over only if the new glyph, margins included, has the same
                // width, the cell lies wholly in the strip and no other code uses its columns. An
                // 8-column cell takes a new 8-column glyph in place; one of 10 columns has to
                // move.
                const bool own = def.Width == painter.Width(i) && def.XOffset >= 0 &&
                                 std::int64_t{def.XOffset} + def.Width <= image.Width &&
                                 !sharedCell(old, glyph.Code, def.XOffset, def.Width);
                // With the code in several tables, one unfit definition is enough to move them
                // all.
                moving[glyph.Code] = moving[glyph.Code] || !own;
            }
        }
    }
    // Tables can hold codes above 255, for which there is no mark; those never move.
    const auto moved = [&moving](std::int32_t code) {
        return code >= 0 && code < 256 && moving[static_cast<std::size_t>(code)];
    };
    const TDroppedColumns dropped(font.Tables, image.Width, moved);
    std::optional<TBMImage> lessStrip;
    if (dropped.Count() > 0) {
        lessStrip = dropped.StripLess(image, bytesPerPixel);
    }
    // This is a view of lessStrip or of the font's own pixels, so neither may change before its
    // rows are copied into the new strip below.
    const TBMImageView base = lessStrip ? TBMImageView(*lessStrip) : image;
    std::vector<TTable> tables = copyOf(font.Tables);
    // The strip ends after the last column any cell that stays reaches.
    std::int64_t end = std::max(base.Width, 0);
    // A staying cell may reach past the strip, and new cells must not start inside it: with 100
    // columns and a staying cell of 5 at column 98, the end is 103. Moving cells are left out, as
    // they get a new offset further down.
    for (TTable& table : tables) {
        for (std::size_t i = 0; i < table.Defs.size(); ++i) {
            TSFTCharDef& def = table.Defs[i];
            def.XOffset = dropped.Shifted(def.XOffset);
            if (!moved(table.FirstChar + static_cast<std::int32_t>(i))) {
                end = std::max(end, std::int64_t{def.XOffset} + std::max(def.Width, 0));
            }
        }
    }

    // Replaced codes drawn where they are, or at the end; new codes all at the end.
    struct TPlaced {
        std::size_t Glyph;
        // 64 bits, as the end can pass the 32-bit range before CheckStripSize has judged it.
        std::int64_t X;
    };
    std::vector<TPlaced> placed;
    std::vector<std::uint8_t> added;
    std::vector<TSFTCharDef> addedDefs;
    // Offsets are written before the strip's size is checked, so the end is limited to what an
    // offset can hold; CheckStripSize then judges the unlimited end.
    const auto endOffset = [&end] {
        return static_cast<std::int32_t>(std::min<std::int64_t>(end, std::numeric_limits<std::int32_t>::max()));
    };
    for (std::size_t i = 0; i < glyphs.Glyphs.size(); ++i) {
        const TGlyphRecord& glyph = glyphs.Glyphs[i];
        const std::int32_t width = painter.Width(i);
        // New codes are put into the tables only after this loop, so a code found here is one
        // being replaced.
        if (!fontHolds(tables, glyph.Code)) {
            placed.push_back({i, end});
            addedDefs.push_back(TSFTCharDef{endOffset(), width});
            added.push_back(glyph.Code);
            // From an end of 100, new cells of 8 and 10 columns start at 100 and 108 and leave the
            // end at 118.
            end += width;
            continue;
        }
        // If the code moves, every table that holds it gets the same new cell, so the end grows
        // once, after the loop, and not for each table. Otherwise the cell's present offset is
        // where it is painted.
        std::int64_t x = end;
        for (TTable& table : tables) {
            if (holds(table, glyph.Code)) {
                TSFTCharDef& def = table.Defs[static_cast<std::size_t>(glyph.Code - table.FirstChar)];
                if (moved(glyph.Code)) {
                    def = TSFTCharDef{endOffset(), width};
                } else {
                    x = def.XOffset;
                }
            }
        }
        placed.push_back({i, x});
        if (moved(glyph.Code)) {
            end += width;
        }
    }
    const auto height = static_cast<std::uint64_t>(painter.Height());
    // Comes before Compose and before the new strip is allocated, so an impossible size is refused
    // without that work.
    CheckStripSize(end, painter.Height(), bytesPerPixel);
    painter.Compose();
    std::size_t next = 0;
    // `added` is sorted because the glyphs follow the request's codes, so runs and definitions can
    // be walked together: for 65, 66, 68 the first run takes definitions 0 and 1, the second takes
    // definition 2.
    for (const TCharRange& run : runsOf(added)) {
        const auto count = static_cast<std::size_t>(std::int64_t{run.Last} - run.First + 1);
        const std::vector<TSFTCharDef> defs(addedDefs.begin() + static_cast<std::ptrdiff_t>(next),
                                            addedDefs.begin() + static_cast<std::ptrdiff_t>(next + count));
        placeRun(tables, run, defs);
        next += count;
    }

    TBMImage strip;
    try {
        strip.Width = static_cast<std::int32_t>(end);
        strip.Height = std::max(base.Height, 0);
        const std::size_t oldStride = static_cast<std::size_t>(std::max(base.Width, 0)) * static_cast<std::size_t>(bytesPerPixel);
        const std::size_t stride = static_cast<std::size_t>(end) * static_cast<std::size_t>(bytesPerPixel);
        if (end > 0 && height > 0) {
            // The background fills the whole strip first, so columns that neither the old strip
            // nor a new cell covers are not left undefined.
            strip.Pixels = FilledPixels(static_cast<std::size_t>(end) * static_cast<std::size_t>(height), bytesPerPixel,
                                        BackgroundValue(font.BMHeader));
            // Rows are copied one by one because the new ones are longer. An old strip without
            // columns is skipped, as its pixel pointer may be null.
            for (std::size_t y = 0; y < height && oldStride > 0; ++y) {
                std::memcpy(strip.Pixels.data() + y * stride, base.Pixels.data() + y * oldStride, oldStride);
            }
            // Painted after the copy, so that a glyph replaced in place covers the old one.
            for (const TPlaced& cell : placed) {
                painter.Paint(cell.Glyph, strip.Pixels.data(), stride, static_cast<std::size_t>(cell.X));
            }
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    // The first change to the font: everything that can refuse the request has been done, and the
    // new strip is ready.
    setTables(font, tables);
    font.Images.Replace(0, std::move(strip));
    return report;
}

// Lays up to `ownCells` of the font's cells side by side in a sample font and adds the glyphs to
// it with AddGlyphs, so the preview is painted by the same steps as the real change. The font
// itself is only read.
TBMImage AddedCharactersPreview(const TSFTFile& font, const TAddCharsRequest& request, const TGlyphSet& glyphs,
                                std::size_t ownCells) {
    const TBMImageView image = font.Images.Get(0);
    const int bytesPerPixel = font.BMHeader.BytesPerPixel();
    checkImage(image, bytesPerPixel);
    // The font's own cells to show: letters that tell a face's shape and height first.
    std::vector<std::int32_t> order;
    for (const char c : std::string("HOxagpA0")) {
        order.push_back(static_cast<unsigned char>(c));
    }
    // The letters above come up again here; `taken` below keeps them from being shown twice.
    for (std::int32_t code = 0; code < 256; ++code) {
        order.push_back(code);
    }
    std::vector<std::pair<std::int32_t, TSFTCharDef>> shown;
    for (const std::int32_t code : order) {
        if (shown.size() >= ownCells) {
            break;
        }
        // A code about to be added is not shown with its old cell either, so in the sample it is
        // always new and is drawn after the font's own cells.
        const bool taken = std::any_of(shown.begin(), shown.end(), [code](const auto& s) { return s.first == code; }) ||
                           std::count(request.Codes.begin(), request.Codes.end(), code) != 0;
        for (const TSFTCharTable table : font.Tables) {
            if (!taken && holds(table, code)) {
                const TSFTCharDef& def = table.Defs.Get(code - table.FirstChar);
                // Only cells wholly inside the strip are taken, because the copy below steps into
                // its pixels without further checks.
                if (def.XOffset >= 0 && def.Width > 0 && std::int64_t{def.XOffset} + def.Width <= image.Width) {
                    shown.emplace_back(code, def);
                }
                // The first table that holds the code decides, even if its cell could not be used.
                break;
            }
        }
    }
    TSFTFile sample;
    sample.BMHeader = font.BMHeader;
    TBMImage strip;
    strip.Height = std::max(image.Height, 0);
    for (const auto& cell : shown) {
        strip.Width += cell.second.Width;
    }
    const auto bytes = static_cast<std::size_t>(bytesPerPixel);
    strip.Pixels.reserve(static_cast<std::size_t>(strip.Width) * static_cast<std::size_t>(strip.Height) * bytes);
    // Pixels are stored row by row, so each output row is put together from that row of every cell
    // in turn.
    for (std::int32_t y = 0; y < strip.Height; ++y) {
        for (const auto& cell : shown) {
            const auto row = image.Pixels.begin() + static_cast<std::ptrdiff_t>(
                                                        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                                                         static_cast<std::size_t>(cell.second.XOffset)) * bytes);
            strip.Pixels.insert(strip.Pixels.end(), row,
                                row + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(cell.second.Width) * bytes));
        }
    }
    std::int32_t x = 0;
    for (const auto& cell : shown) {
        // Each cell needs a table of its own, as the cells are in order of display and not of
        // code. Offsets add up the widths: cells of 9 and 7 columns start at 0 and 9.
        sample.AddCharTable(cell.first, cell.first);
        sample.Tables.Get(sample.Tables.Count() - 1).Defs.Get(0) = TSFTCharDef{x, cell.second.Width};
        x += cell.second.Width;
    }
    sample.Images.Add(std::move(strip));
    // The whole font's baseline, not that of the few cells shown.
    TAddCharsRequest shownRequest = request;
    shownRequest.Replace = true;
    shownRequest.Baseline = AddedBaseline(font, request, glyphs);
    (void)AddGlyphs(sample, shownRequest, glyphs);
    const TBMImageView shownStrip = sample.Images.Get(0);
    // The pixels are copied out because the view ends with the sample font.
    return TBMImage{shownStrip.Width, shownStrip.Height, {shownStrip.Pixels.begin(), shownStrip.Pixels.end()}};
}

TRenderReport AddCharacters(TSFTFile& font, const TAddCharsRequest& asked, TTextRenderer& renderer) {
    // The refusals that need no drawing come before it.
    checkCodes(asked.Codes);
    // Needs the order that checkCodes has just made sure of. The shortened request must be used
    // from here on, so that the glyphs drawn match the codes AddGlyphs compares them with.
    const TAddCharsRequest request = WithoutPresentCodes(font, asked);
    const std::vector<std::uint8_t> present = PresentCodes(font, request.Codes);
    if (!present.empty() && !request.Replace) {
        throw EKerravelError("The font already has " + plural(present.size(), "character ", "characters ") +
                             CodeListText(present, request.CodePage));
    }
    return AddGlyphs(font, request, RenderAddedGlyphs(request, renderer));
}

const char* const kLastCharacterText =
    "A font needs at least one character: the games read one table whatever the count";

// Takes codes in any order and with repeats, as they are only marked. All codes must be in the
// font and at least one character must stay, or nothing is changed. Columns go only if no staying
// cell uses them, and a table that loses codes from its middle is split.
void RemoveCharacters(TSFTFile& font, const std::vector<std::uint8_t>& codes, std::int32_t codePage) {
    if (codes.empty()) {
        throw EKerravelError("No character codes given");
    }
    std::vector<bool> removing(256, false);
    std::vector<std::uint8_t> absent;
    for (const std::uint8_t code : codes) {
        removing[code] = true;
    }
    // Going through the marks lists the absent codes in order and once each, however they were
    // given.
    for (std::size_t code = 0; code < removing.size(); ++code) {
        if (removing[code] && PresentCodes(font, {static_cast<std::uint8_t>(code)}).empty()) {
            absent.push_back(static_cast<std::uint8_t>(code));
        }
    }
    if (!absent.empty()) {
        throw EKerravelError("The font has no " + plural(absent.size(), "character ", "characters ") +
                             CodeListText(absent, codePage));
    }
    // A code above 255 cannot be named for removal, so it always counts as staying.
    auto removed = [&removing](std::int32_t code) {
        return code >= 0 && code < 256 && removing[static_cast<std::size_t>(code)];
    };
    // Looks for one definition that stays; a table without definitions does not count as a
    // character.
    const bool someStay = std::any_of(font.Tables.begin(), font.Tables.end(), [&removed](const TSFTCharTable table) {
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            if (!removed(table.FirstChar + i)) {
                return true;
            }
        }
        return false;
    });
    if (!someStay) {
        throw EKerravelError(kLastCharacterText);
    }

    const bool hasImage = font.Images.Count() > 0;
    const int bytesPerPixel = font.BMHeader.BytesPerPixel();
    if (hasImage) {
        checkImage(font.Images.Get(0), bytesPerPixel);
    }
    // Without an image the width is 0, so no column is dropped and every offset stays, while the
    // tables still lose their codes.
    const std::int32_t width = hasImage ? std::max(font.Images.Get(0).Width, 0) : 0;
    // Columns only removed cells used: those of removed cells less those of every cell that stays.
    const TDroppedColumns dropped(font.Tables, width, removed);
    auto shifted = [&dropped](std::int32_t x) { return dropped.Shifted(x); };

    std::vector<TTable> tables;
    for (const TSFTCharTable table : font.Tables) {
        bool touched = false;
        for (std::int32_t i = 0; i < table.Defs.Count() && !touched; ++i) {
            touched = removed(table.FirstChar + i);
        }
        // Points into `tables`, where the next emplace_back may move the elements, so it is set
        // anew each time a table is added and never used past that.
        TTable* piece = nullptr;
        if (!touched) {
            // As it was, whatever its codes, only moved left.
            piece = &tables.emplace_back();
            piece->FirstChar = table.FirstChar;
            piece->LastChar = table.LastChar;
            for (const TSFTCharDef& def : table.Defs) {
                piece->Defs.push_back(TSFTCharDef{shifted(def.XOffset), def.Width});
            }
            continue;
        }
        // Each stretch of staying codes becomes its own table: 65-69 without 67 gives 65-66 and
        // 68-69. Ending a piece only clears the pointer, so codes removed at either end or next to
        // each other leave no empty table behind.
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const std::int32_t code = table.FirstChar + i;
            if (removed(code)) {
                piece = nullptr;
                continue;
            }
            if (piece == nullptr) {
                piece = &tables.emplace_back();
                piece->FirstChar = static_cast<std::uint16_t>(code);
            }
            piece->LastChar = static_cast<std::uint16_t>(code);
            const TSFTCharDef& def = table.Defs.Get(i);
            piece->Defs.push_back(TSFTCharDef{shifted(def.XOffset), def.Width});
        }
    }

    std::optional<TBMImage> strip;
    // When staying cells use all the removed cells' columns there is nothing to cut, and the strip
    // is left as it is.
    if (hasImage && dropped.Count() > 0) {
        strip = dropped.StripLess(font.Images.Get(0), bytesPerPixel);
    }
    // Follows StripLess, which can run out of memory, so that the tables do not change without
    // their strip.
    setTables(font, tables);
    if (strip) {
        font.Images.Replace(0, std::move(*strip));
    }
}

}  // namespace kerravel
