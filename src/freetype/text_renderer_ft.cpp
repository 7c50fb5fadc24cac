#include "text_renderer_ft.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_BITMAP_H
#include FT_SFNT_NAMES_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_IDS_H

#include "kerravel_codepage.h"
#include "kerravel_cp1252.h"
#include "kerravel_limits.h"
#include "kerravel_rendering.h"
#include "kerravel_report.h"
#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

// FreeType's own words for its errors; Debian's library is built without them.
struct TFreeTypeErrorText {
    int Code;
    const char* Text;
};
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const TFreeTypeErrorText kFreeTypeErrors[] =
#include FT_ERRORS_H

constexpr FT_UInt kDotsPerInch = 96;
// Supersampling draws this many pixels per pixel in each direction.
constexpr std::int64_t kSupersample = 4;
constexpr char32_t kSpace = U' ';

using TLibraryHandle = std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)>;
using TFaceHandle = std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)>;
using TPatternHandle = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// 26.6 to whole pixels, halves up, as FreeType's own FT_PIX_ROUND.
std::int64_t roundPixels(FT_Pos value) { return floorDiv(static_cast<std::int64_t>(value) + 32, 64); }

std::int64_t ceilPixels(FT_Pos value) { return floorDiv(static_cast<std::int64_t>(value) + 63, 64); }

std::int32_t clampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::string reasonOf(FT_Error error) {
    switch (error) {
        case FT_Err_Cannot_Open_Resource:
            return "the file cannot be opened";
        case FT_Err_Unknown_File_Format:
            return "it is not a font file";
        default:
            break;
    }
    for (const TFreeTypeErrorText& known : kFreeTypeErrors) {
        if (known.Text != nullptr && known.Code == error) {
            return known.Text;
        }
    }
    return "FreeType error " + std::to_string(error);
}

// The largest font collections are some tens of MiB.
constexpr std::uint64_t kMaxFontFileBytes = std::uint64_t{256} << 20;

// Face `index` of the file at `path` (fontconfig's answer or the user's choice alike), read from
// `bytes`, which must outlive the face; "Cannot open" for a file that is none to read, FreeType's
// error for one it cannot read as a font.
FT_Error openFaceFile(FT_Library library, const std::string& path, FT_Long index, std::vector<std::uint8_t>& bytes,
                      TFaceHandle& face) {
    bytes = ReadFontFile(path);
    FT_Face opened = nullptr;
    const FT_Error error =
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &opened);
    face.reset(opened);
    // A file cut short reads past the end of its bytes, which FreeType reading the file itself
    // called an unknown format.
    return error == FT_Err_Invalid_Stream_Operation ? FT_Err_Unknown_File_Format : error;
}

// A face opened on a library of its own, for a look at it outside any surface. Declared so that the
// face goes before its bytes and its library.
struct TLoneFace {
    TLibraryHandle Library{nullptr, &FT_Done_FreeType};
    std::vector<std::uint8_t> Bytes;
    TFaceHandle Face{nullptr, &FT_Done_Face};
    FT_Error Error = 0;
};

TLoneFace openLoneFace(const std::string& path, FT_Long index) {
    TLoneFace lone;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        throw EOutOfMemory();
    }
    lone.Library.reset(library);
    lone.Error = openFaceFile(library, path, index, lone.Bytes, lone.Face);
    return lone;
}

// The file and face index fontconfig draws for the name, weight and slant, with the family (the
// one of its names that was asked for, else its first) and style fontconfig knows it by.
struct TFaceSource {
    std::string File;
    FT_Long Index = 0;
    std::string Family{};
    std::string Style{};
    bool Outlines = true;
};

TFaceSource findInstalledFace(FcConfig* config, const TChosenFont& chosen) {
    const std::string noMatch = "No installed font matches \"" + chosen.Name + "\"";
    if (config == nullptr) {
        throw EKerravelError(noMatch);
    }
    TPatternHandle pattern(FcPatternCreate(), &FcPatternDestroy);
    if (!pattern) {
        throw EOutOfMemory();
    }
    const auto* family = reinterpret_cast<const FcChar8*>(chosen.Name.c_str());
    if (FcPatternAddString(pattern.get(), FC_FAMILY, family) == FcFalse ||
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, chosen.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR) == FcFalse ||
        FcPatternAddInteger(pattern.get(), FC_SLANT, chosen.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) == FcFalse) {
        throw EOutOfMemory();
    }
    if (FcConfigSubstitute(config, pattern.get(), FcMatchPattern) == FcFalse) {
        throw EKerravelError(noMatch);
    }
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const TPatternHandle match(FcFontMatch(config, pattern.get(), &result), &FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        throw EKerravelError(noMatch);
    }
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) {
        index = 0;
    }
    TFaceSource source{reinterpret_cast<const char*>(file), index};
    // A face has a family name in each language it was named in; any of them finds it.
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        const std::string named = reinterpret_cast<const char*>(name);
        if (i == 0 || LowerAscii(named) == LowerAscii(chosen.Name)) {
            source.Family = named;
        }
    }
    if (FcPatternGetString(match.get(), FC_STYLE, 0, &name) == FcResultMatch) {
        source.Style = reinterpret_cast<const char*>(name);
    }
    FcBool outlines = FcTrue;
    if (FcPatternGetBool(match.get(), FC_OUTLINE, 0, &outlines) == FcResultMatch) {
        source.Outlines = outlines != FcFalse;
    }
    return source;
}

std::string decodeUtf16BigEndian(const FT_Byte* bytes, FT_UInt length) {
    std::string out;
    for (FT_UInt i = 0; i + 1 < length; i += 2) {
        char32_t c = static_cast<char32_t>(bytes[i] << 8 | bytes[i + 1]);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < length) {
            const auto low = static_cast<char32_t>(bytes[i + 2] << 8 | bytes[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
    return out;
}

// The face's full name from its name table ("DejaVu Sans Bold"), in English where it has one, else
// its family and style.
std::string faceNameOf(FT_Face face) {
    std::string best;
    int bestRank = 0;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FULL_NAME) {
            continue;
        }
        const bool windowsUnicode = name.platform_id == TT_PLATFORM_MICROSOFT &&
                                    (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4);
        int rank = 0;
        if (windowsUnicode) {
            rank = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 4 : 3;
        } else if (name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
            rank = 2;
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN &&
                   name.language_id == TT_MAC_LANGID_ENGLISH) {
            rank = 1;
        }
        if (rank <= bestRank) {
            continue;
        }
        std::string text;
        if (rank >= 2) {
            text = decodeUtf16BigEndian(name.string, name.string_len);
        } else {
            for (FT_UInt k = 0; k < name.string_len; ++k) {
                text += name.string[k] < 0x80 ? static_cast<char>(name.string[k]) : '?';
            }
        }
        if (!text.empty()) {
            best = std::move(text);
            bestRank = rank;
        }
    }
    if (!best.empty()) {
        return best;
    }
    std::string name = face->family_name != nullptr ? face->family_name : "";
    if (face->style_name != nullptr && *face->style_name != '\0') {
        name += name.empty() ? "" : " ";
        name += face->style_name;
    }
    return name;
}

TFaceNames namesOf(FT_Face face) {
    return TFaceNames{face->family_name != nullptr ? face->family_name : "",
                      face->style_name != nullptr ? face->style_name : ""};
}

std::string titleOf(FT_Face face, const TFaceNames& names) { return ReportedFaceName(faceNameOf(face), names); }

std::string titleOf(FT_Face face) { return titleOf(face, namesOf(face)); }

// Calls put(column, row, level) for every pixel of a 1-bit or 8-bit bitmap that holds ink.
template <typename TPut>
void forEachInk(const FT_Bitmap& bitmap, TPut&& put) {
    if (bitmap.rows == 0 || bitmap.width == 0 || bitmap.buffer == nullptr) {
        return;
    }
    const std::ptrdiff_t pitch = bitmap.pitch;
    // A negative pitch is a bitmap stored bottom row first, with buffer at the last row stored.
    const unsigned char* top = bitmap.buffer + (pitch < 0 ? -pitch * static_cast<std::ptrdiff_t>(bitmap.rows - 1) : 0);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* line = top + static_cast<std::ptrdiff_t>(row) * pitch;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (unsigned byte = 0; byte * 8 < bitmap.width; ++byte) {
                if (line[byte] == 0) {
                    continue;
                }
                for (unsigned bit = 0; bit < 8 && byte * 8 + bit < bitmap.width; ++bit) {
                    if ((line[byte] & (0x80u >> bit)) != 0) {
                        put(byte * 8 + bit, row, std::uint8_t{255});
                    }
                }
            }
        } else {
            const unsigned full = bitmap.num_grays > 1 ? bitmap.num_grays - 1u : 1u;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const unsigned value = std::min<unsigned>(line[column], full);
                if (value != 0) {
                    put(column, row, static_cast<std::uint8_t>(full == 255 ? value : (value * 255 + full / 2) / full));
                }
            }
        }
    }
}

// Set bits per byte value; the builtin would be a library call without a CPU flag we cannot assume.
constexpr std::array<std::uint8_t, 256> kBitsSet = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        table[value] = static_cast<std::uint8_t>((value & 1) + table[value >> 1]);
    }
    return table;
}();

// Counts the set pixels of a black-and-white bitmap per block of 4 x 4, into counts (blocksWide per
// row). The blocks start columnPhase columns and rowPhase rows before the bitmap. A byte's 8 columns
// fall into up to 3 blocks, so they are counted a nibble at a time rather than bit by bit.
void countBlocks(const FT_Bitmap& bitmap, unsigned columnPhase, unsigned rowPhase, std::size_t blocksWide,
                 std::vector<std::uint8_t>& counts) {
    static_assert(kSupersample == 4, "a block is a nibble wide");
    const unsigned mask0 = (0xFFu << (4 + columnPhase)) & 0xFFu;
    const unsigned mask1 = ((1u << (4 + columnPhase)) - 1) & ~((1u << columnPhase) - 1);
    const unsigned mask2 = (1u << columnPhase) - 1;
    const std::ptrdiff_t pitch = bitmap.pitch;
    const unsigned char* top = bitmap.buffer + (pitch < 0 ? -pitch * static_cast<std::ptrdiff_t>(bitmap.rows - 1) : 0);
    const unsigned fullBytes = bitmap.width / 8;
    const unsigned tailBits = bitmap.width % 8;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* line = top + static_cast<std::ptrdiff_t>(row) * pitch;
        std::uint8_t* blocks = counts.data() + (row + rowPhase) / 4 * blocksWide;
        for (unsigned byte = 0; byte < fullBytes + (tailBits != 0 ? 1 : 0); ++byte) {
            // Bits past the bitmap's width are padding.
            const unsigned bits = line[byte] & (byte < fullBytes ? 0xFFu : (0xFF00u >> tailBits) & 0xFFu);
            if (bits == 0) {
                continue;
            }
            std::uint8_t* block = blocks + 2 * std::size_t{byte};
            block[0] = static_cast<std::uint8_t>(block[0] + kBitsSet[bits & mask0]);
            if ((bits & mask1) != 0) {
                block[1] = static_cast<std::uint8_t>(block[1] + kBitsSet[bits & mask1]);
            }
            if ((bits & mask2) != 0) {
                block[2] = static_cast<std::uint8_t>(block[2] + kBitsSet[bits & mask2]);
            }
        }
    }
}

// A glyph's levels written into its cell, with the box of everything drawn, in the cell or not.
// Collects a glyph's ink wherever it falls, then hands it over as its box and coverage. Ink inside
// the area reserved for it (the bitmap's own) goes straight into a grid.
class TCellWriter {
public:
    void Reserve(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
        gridLeft_ = left;
        gridTop_ = top;
        gridWidth_ = std::max<std::int64_t>(width, 0);
        gridHeight_ = std::max<std::int64_t>(height, 0);
        grid_.assign(static_cast<std::size_t>(gridWidth_ * gridHeight_), 0);
    }

    void Put(std::int64_t x, std::int64_t y, std::uint8_t level) {
        left_ = std::min(left_, x);
        right_ = std::max(right_, x + 1);
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y + 1);
        const std::int64_t gx = x - gridLeft_;
        const std::int64_t gy = y - gridTop_;
        if (gx >= 0 && gy >= 0 && gx < gridWidth_ && gy < gridHeight_) {
            grid_[static_cast<std::size_t>(gy * gridWidth_ + gx)] = level;
        } else {
            outside_.push_back({x, y, level});
        }
    }

    [[nodiscard]] TGlyphImage Take() const {
        TGlyphImage image;
        if (right_ <= left_) {
            return image;
        }
        image.Box = TInkBox{clampToInt32(left_), clampToInt32(top_), clampToInt32(right_), clampToInt32(bottom_)};
        const auto width = static_cast<std::size_t>(right_ - left_);
        image.Coverage.assign(width * static_cast<std::size_t>(bottom_ - top_), 0);
        // The ink lies within the grid where there is one: copy its rows.
        const std::int64_t fromX = std::max(left_, gridLeft_);
        const std::int64_t toX = std::min(right_, gridLeft_ + gridWidth_);
        for (std::int64_t y = std::max(top_, gridTop_); y < std::min(bottom_, gridTop_ + gridHeight_) && fromX < toX; ++y) {
            const std::uint8_t* from = grid_.data() + static_cast<std::size_t>((y - gridTop_) * gridWidth_ + fromX - gridLeft_);
            std::copy(from, from + (toX - fromX),
                      image.Coverage.data() + static_cast<std::size_t>(y - top_) * width + static_cast<std::size_t>(fromX - left_));
        }
        for (const TPixel& pixel : outside_) {
            image.Coverage[static_cast<std::size_t>(pixel.Y - top_) * width + static_cast<std::size_t>(pixel.X - left_)] =
                pixel.Level;
        }
        return image;
    }

private:
    struct TPixel {
        std::int64_t X;
        std::int64_t Y;
        std::uint8_t Level;
    };
    std::vector<std::uint8_t> grid_;
    std::int64_t gridLeft_ = 0;
    std::int64_t gridTop_ = 0;
    std::int64_t gridWidth_ = 0;
    std::int64_t gridHeight_ = 0;
    std::vector<TPixel> outside_;
    std::int64_t left_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t top_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t right_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t bottom_ = std::numeric_limits<std::int64_t>::min();
};

class TFreeTypeTextSurface : public TTextSurface {
public:
    TFreeTypeTextSurface(const TFaceSource& source, std::int32_t points, TFreeTypeMode mode, bool bold = false,
                         bool italic = false, bool throughFreeType = false)
        : mode_(mode), file_(source.File), family_(source.Family), style_(source.Style),
          library_(nullptr, &FT_Done_FreeType), face_(nullptr, &FT_Done_Face) {
        open(source.Index, points);
        // Emboldened and slanted as Qt does for a family without the style; a face of bitmaps
        // only can be emboldened but not slanted.
        drawing_.SyntheticBold = bold && (face_->style_flags & FT_STYLE_FLAG_BOLD) == 0;
        const bool lacksItalic = italic && (face_->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
        drawing_.SyntheticItalic = lacksItalic && FT_IS_SCALABLE(face_.get());
        drawing_.UprightForItalic = lacksItalic && !FT_IS_SCALABLE(face_.get());
        drawing_.ThroughFreeType = throughFreeType;
    }

    TFaceDrawing Drawing() override { return drawing_; }

    std::int32_t TextWidth(const std::u32string& text) override {
        std::int64_t width = 0;
        FT_UInt previous = 0;
        const bool kerns = FT_HAS_KERNING(face_.get());
        for (const char32_t character : text) {
            const FT_UInt index = indexOf(character);
            width += advanceOf(character);
            FT_Vector kerning{0, 0};
            // Unfitted: the pair's kerning at this size, rounded like the advances, not hinted.
            if (kerns && previous != 0 && index != 0 &&
                FT_Get_Kerning(face_.get(), previous, index, FT_KERNING_UNFITTED, &kerning) == 0) {
                width += roundPixels(kerning.x);
            }
            previous = index;
        }
        return clampToInt32(width);
    }

    std::int32_t TextHeight(const std::u32string& /*text*/) override { return clampToInt32(ascent_ + descent_); }

    std::int32_t Ascent() override { return clampToInt32(ascent_); }

    TFaceSizes Sizes() override { return sizes_; }

    std::string FaceName() override {
        if (faceName_.empty()) {
            faceName_ = family_.empty() ? titleOf(face_.get()) : titleOf(face_.get(), TFaceNames{family_, style_});
        }
        return faceName_;
    }

    TGlyphImage DrawGlyph(char32_t character) override {
        // A character the face lacks is drawn as its glyph 0, the box for missing characters.
        const FT_UInt index = indexOf(character);
        TGlyphImage image = drawIndex(index, character);
        image.Missing = index == 0;
        return image;
    }

private:
    TGlyphImage drawIndex(FT_UInt index, char32_t character) {
        TCellWriter cell;
        if (!FT_IS_SCALABLE(face_.get())) {
            // Bitmaps only: every mode draws the strike as it is.
            render(index, character, FT_LOAD_DEFAULT, FT_RENDER_MODE_NORMAL);
            putBitmap(cell);
            return cell.Take();
        }
        switch (mode_) {
            case TFreeTypeMode::Mono:
                // An embedded bitmap in grey would break the two levels: the outline is drawn then.
                if (render(index, character, FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO).pixel_mode != FT_PIXEL_MODE_MONO) {
                    render(index, character, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP, FT_RENDER_MODE_MONO);
                }
                putBitmap(cell);
                break;
            case TFreeTypeMode::Light:
                render(index, character, FT_LOAD_TARGET_LIGHT, FT_RENDER_MODE_NORMAL);
                putBitmap(cell);
                break;
            case TFreeTypeMode::Unhinted:
                render(index, character, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP, FT_RENDER_MODE_NORMAL);
                putBitmap(cell);
                break;
            case TFreeTypeMode::Supersampled:
                putSupersampled(index, character, cell);
                break;
        }
        return cell.Take();
    }

    [[noreturn]] void fail(const std::string& reason) const {
        throw EKerravelError("Cannot use font file " + file_ + ": " + reason);
    }

    void check(FT_Error error) const {
        if (error == FT_Err_Out_Of_Memory) {
            throw EOutOfMemory();
        }
        if (error != 0) {
            fail(reasonOf(error));
        }
    }

    void open(FT_Long index, std::int32_t points) {
        if (index < 0) {
            fail("it holds no face " + std::to_string(index));
        }
        FT_Library library = nullptr;
        check(FT_Init_FreeType(&library));
        library_.reset(library);
        FT_Error error = 0;
        try {
            error = openFaceFile(library, file_, index, bytes_, face_);
        } catch (const ECannotOpen& cannot) {
            fail(cannot.Reason.empty() ? "the file cannot be opened" : cannot.Reason);
        }
        // FreeType would call it "not a font file".
        if (bytes_.empty()) {
            fail("it is empty");
        }
        if (error == FT_Err_Invalid_Argument && index > 0) {
            fail("it holds no face " + std::to_string(index));
        }
        check(error);
        FT_Face face = face_.get();
        if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes <= 0) {
            fail("it holds neither outlines nor bitmaps");
        }
        // Without a Unicode map no character can be told apart from another, so every one misses.
        unicode_ = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
        const auto size = static_cast<FT_F26Dot6>(points) * 64;
        if (!FT_IS_SCALABLE(face)) {
            selectStrike(points);
        } else {
            check(FT_Set_Char_Size(face, 0, size, kDotsPerInch, kDotsPerInch));
        }
        base_ = face->size;
        // The size metrics are whole pixels already (FreeType grid-fits them for scalable faces).
        ascent_ = ceilPixels(face->size->metrics.ascender);
        descent_ = ceilPixels(-face->size->metrics.descender);
        if (mode_ == TFreeTypeMode::Supersampled && FT_IS_SCALABLE(face)) {
            check(FT_New_Size(face, &fine_));
            check(FT_Activate_Size(fine_));
            const FT_Error fineError = FT_Set_Char_Size(face, 0, size * kSupersample, kDotsPerInch, kDotsPerInch);
            check(FT_Activate_Size(base_));
            check(fineError);
        }
    }

    // A face of bitmaps only is drawn at the strike nearest the size asked, and says which it has.
    void selectStrike(std::int32_t points) {
        FT_Face face = face_.get();
        const std::int64_t asked = (std::int64_t{points} * kDotsPerInch * 64 + 36) / 72;  // 26.6 pixels
        int best = 0;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            const FT_Bitmap_Size& strike = face->available_sizes[i];
            sizes_.Strikes.push_back(clampToInt32((strike.y_ppem + 32) >> 6));
            if (std::llabs(strike.y_ppem - asked) < std::llabs(face->available_sizes[best].y_ppem - asked)) {
                best = i;
            }
        }
        check(FT_Select_Size(face, best));
        sizes_.Drawn = sizes_.Strikes[static_cast<std::size_t>(best)];
        sizes_.Asked = clampToInt32((asked + 32) >> 6);
    }

    // The unhinted advance, as Qt measures it under the slight hinting Debian sets: the same in
    // every mode, so the mode never moves a cell. A character without a glyph takes the advance of
    // the glyph for missing characters, as Qt measures it, or the space's where that has none.
    std::int64_t advanceOf(char32_t character) {
        const auto known = advances_.find(character);
        if (known != advances_.end()) {
            return known->second;
        }
        std::int64_t advance = glyphAdvance(indexOf(character), character);
        if (advance == 0 && indexOf(character) == 0) {
            advance = glyphAdvance(indexOf(kSpace), character);
        }
        return advances_[character] = advance;
    }

    std::int64_t glyphAdvance(FT_UInt index, char32_t character) {
        FT_Fixed advance = 0;
        const FT_Error error = FT_Get_Advance(face_.get(), index, FT_LOAD_NO_HINTING, &advance);
        if (error != 0) {
            failCharacter(character, "measured", error);
        }
        // 16.16 to 26.6 to pixels, the way Qt rounds a glyph's linear advance.
        return roundPixels(advance >> 10);
    }

    // The face's glyph for the character; 0, its missing glyph, when it has none.
    FT_UInt indexOf(char32_t character) {
        const auto known = indices_.find(character);
        if (known != indices_.end()) {
            return known->second;
        }
        return indices_[character] = unicode_ ? FT_Get_Char_Index(face_.get(), character) : 0;
    }

    [[noreturn]] void failCharacter(char32_t code, const char* what, FT_Error error) const {
        if (error == FT_Err_Out_Of_Memory) {
            throw EOutOfMemory();
        }
        fail("character " + std::to_string(static_cast<std::uint32_t>(code)) + " cannot be " + what + " (" + reasonOf(error) + ")");
    }

    // Loads the glyph into the face's slot and renders it there unless the face gave a bitmap.
    // A synthesized style is made on the loaded glyph, hinted or not, as Qt makes it.
    const FT_Bitmap& render(FT_UInt index, char32_t code, FT_Int32 loadFlags, FT_Render_Mode renderMode) {
        FT_GlyphSlot slot = face_->glyph;
        // Only an outline can be slanted.
        FT_Error error =
            FT_Load_Glyph(face_.get(), index, loadFlags | (drawing_.SyntheticItalic ? FT_LOAD_NO_BITMAP : 0));
        if (error == 0 && drawing_.SyntheticItalic) {
            FT_GlyphSlot_Oblique(slot);
        }
        if (error == 0 && drawing_.SyntheticBold) {
            FT_GlyphSlot_Embolden(slot);
        }
        if (error == 0 && slot->format != FT_GLYPH_FORMAT_BITMAP) {
            error = FT_Render_Glyph(slot, renderMode);
        }
        if (error != 0) {
            failCharacter(code, "drawn", error);
        }
        return slot->bitmap;
    }

    // The slot's bitmap with its origin at the pen (x 0) on the baseline (y ascent).
    void putBitmap(TCellWriter& cell) {
        const FT_GlyphSlot slot = face_->glyph;
        const std::int64_t left = slot->bitmap_left;
        const std::int64_t top = ascent_ - slot->bitmap_top;
        cell.Reserve(left, top, slot->bitmap.width, slot->bitmap.rows);
        auto put = [&cell, left, top](unsigned column, unsigned row, std::uint8_t level) {
            cell.Put(left + column, top + row, level);
        };
        if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO || slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            forEachInk(slot->bitmap, put);
            return;
        }
        // Embedded bitmaps of 2 or 4 bits, made 8-bit with their own number of levels.
        struct TConverted {
            FT_Library Library;
            FT_Bitmap Bitmap;
            ~TConverted() { FT_Bitmap_Done(Library, &Bitmap); }
        } converted{library_.get(), {}};
        FT_Bitmap_Init(&converted.Bitmap);
        check(FT_Bitmap_Convert(library_.get(), &slot->bitmap, &converted.Bitmap, 1));
        forEachInk(converted.Bitmap, put);
    }

    // The unhinted outline drawn black and white at 4 x 4 with the origin scaled alike, then each
    // block of 16 pixels counted into one level.
    void putSupersampled(FT_UInt index, char32_t code, TCellWriter& cell) {
        struct TFineSize {
            FT_Size Base;
            ~TFineSize() { FT_Activate_Size(Base); }
        } restore{base_};
        check(FT_Activate_Size(fine_));
        const FT_Bitmap& bitmap =
            render(index, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO);
        if (bitmap.rows == 0 || bitmap.width == 0) {
            return;
        }
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            fail("character " + std::to_string(static_cast<std::uint32_t>(code)) + " cannot be drawn in black and white");
        }
        const std::int64_t left = face_->glyph->bitmap_left;
        const std::int64_t top = kSupersample * ascent_ - face_->glyph->bitmap_top;
        const std::int64_t blockLeft = floorDiv(left, kSupersample);
        const std::int64_t blockTop = floorDiv(top, kSupersample);
        const auto blocksWide =
            static_cast<std::size_t>(floorDiv(left + bitmap.width - 1, kSupersample) - blockLeft + 1);
        const auto blocksHigh =
            static_cast<std::size_t>(floorDiv(top + bitmap.rows - 1, kSupersample) - blockTop + 1);
        counts_.assign(blocksWide * blocksHigh, 0);
        cell.Reserve(blockLeft, blockTop, static_cast<std::int64_t>(blocksWide), static_cast<std::int64_t>(blocksHigh));
        countBlocks(bitmap, static_cast<unsigned>(left - kSupersample * blockLeft),
                    static_cast<unsigned>(top - kSupersample * blockTop), blocksWide, counts_);
        constexpr unsigned kPerBlock = kSupersample * kSupersample;
        for (std::size_t y = 0; y < blocksHigh; ++y) {
            for (std::size_t x = 0; x < blocksWide; ++x) {
                const unsigned count = counts_[y * blocksWide + x];
                if (count != 0) {
                    cell.Put(blockLeft + static_cast<std::int64_t>(x), blockTop + static_cast<std::int64_t>(y),
                             static_cast<std::uint8_t>((count * 255 + kPerBlock / 2) / kPerBlock));
                }
            }
        }
    }

    TFreeTypeMode mode_;
    std::string file_;
    std::string family_;
    std::string style_;
    TFaceDrawing drawing_;
    // Declared before the face, which must go first.
    TLibraryHandle library_;
    std::vector<std::uint8_t> bytes_;
    TFaceHandle face_;
    FT_Size base_ = nullptr;  // the chosen size
    FT_Size fine_ = nullptr;  // 4 x the chosen size, for supersampling; the face frees it
    std::int64_t ascent_ = 0;
    std::int64_t descent_ = 0;
    bool unicode_ = false;
    std::unordered_map<char32_t, FT_UInt> indices_;
    std::unordered_map<char32_t, std::int64_t> advances_;
    std::string faceName_;
    std::vector<std::uint8_t> counts_;
    TFaceSizes sizes_;
};

}  // namespace

class TFontconfig {
public:
    TFontconfig() : config_(FcInitLoadConfigAndFonts()) {}
    ~TFontconfig() {
        if (config_ != nullptr) {
            FcConfigDestroy(config_);
        }
    }
    TFontconfig(const TFontconfig&) = delete;
    TFontconfig& operator=(const TFontconfig&) = delete;

    [[nodiscard]] FcConfig* Config() const { return config_; }

private:
    FcConfig* config_;
};

TFreeTypeTextRenderer::TFreeTypeTextRenderer(TFreeTypeMode mode) : mode_(mode) {}

TFreeTypeTextRenderer::~TFreeTypeTextRenderer() = default;

std::unique_ptr<TTextSurface> TFreeTypeTextRenderer::CreateSurface(const TChosenFont& font) {
    CheckPointSize(font.Size);
    TFaceSource source{font.File, font.FaceIndex};
    if (font.File.empty()) {
        if (!fontconfig_) {
            fontconfig_ = std::make_unique<TFontconfig>();
        }
        source = findInstalledFace(fontconfig_->Config(), font);
    }
    return std::make_unique<TFreeTypeTextSurface>(source, std::max(1, font.Size), mode_, font.Bold, font.Italic);
}

TInstalledFace FreeTypeInstalledFace(const TChosenFont& font) {
    // Qt has loaded fontconfig's configuration already; FreeType's modes load their own.
    const TFaceSource source = findInstalledFace(FcConfigGetCurrent(), font);
    TInstalledFace face{font, TFaceNames{source.Family, source.Style}, source.Outlines};
    face.Font.File = source.File;
    face.Font.FaceIndex = static_cast<std::int32_t>(source.Index);
    return face;
}

std::unique_ptr<TTextSurface> FreeTypeSurfaceForQt(const TChosenFont& font, const TFaceNames& names) {
    CheckPointSize(font.Size);
    return std::make_unique<TFreeTypeTextSurface>(TFaceSource{font.File, font.FaceIndex, names.Family, names.Style},
                                                  std::max(1, font.Size), TFreeTypeMode::Mono, font.Bold, font.Italic,
                                                  true);
}

std::string ReportedFaceName(const std::string& fullName, const TFaceNames& names) {
    return names.Family.empty() || FaceIsOfFamily(fullName, names.Family) ? fullName : FaceTitle(names);
}

TFaceSizeHints FreeTypeFaceSizes(const TChosenFont& font, std::int32_t codePage) {
    const TCodeTable& table = CodeTableOf(codePage);
    TFaceSource source{font.File, font.FaceIndex};
    std::optional<TFontconfig> fontconfig;
    if (font.File.empty()) {
        fontconfig.emplace();
        source = findInstalledFace(fontconfig->Config(), font);
    }
    // A surface opens and checks the face as a render would.
    TFreeTypeTextSurface surface(source, 12, TFreeTypeMode::Unhinted);
    TFaceSizeHints hints;
    hints.Face = surface.FaceName();
    const TLoneFace lone = openLoneFace(source.File, source.Index);
    if (lone.Error != 0) {
        throw EKerravelError("Cannot use font file " + source.File + ": it is not a font file");
    }
    FT_Face face = lone.Face.get();
    hints.Outlines = FT_IS_SCALABLE(face);
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        hints.Strikes.push_back(static_cast<std::int32_t>((face->available_sizes[i].y_ppem + 32) >> 6));
    }
    if (!hints.Outlines) {
        return hints;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    std::vector<FT_UInt> glyphs;
    for (int code = 33; code < 256; ++code) {
        // Controls, spaces and the soft hyphen have no ink to judge by.
        const char32_t character = table.ToUnicode(static_cast<std::uint8_t>(code));
        if (character < 0x21 || (character >= 0x7F && character <= 0xA0) || character == 0xAD ||
            character == kNoCharacter) {
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, character);
        if (index != 0) {
            glyphs.push_back(index);
        }
    }
    for (std::int32_t pixels = 6; pixels <= 64 && !glyphs.empty(); ++pixels) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
            continue;
        }
        bool clean = true;
        for (std::size_t g = 0; g < glyphs.size() && clean; ++g) {
            if (FT_Load_Glyph(face, glyphs[g], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
                clean = false;
                break;
            }
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows && clean; ++row) {
                const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    if (line[column] != 0 && line[column] != 255) {
                        clean = false;
                        break;
                    }
                }
            }
        }
        if (clean) {
            hints.CleanPixelSizes.push_back(pixels);
        }
    }
    return hints;
}

std::vector<std::uint8_t> ReadFontFile(const std::string& path) {
    return ReadWholeFile(path, kMaxFontFileBytes, "a font file");
}

TFaceFacts FreeTypeFaceFacts(const std::string& path, std::int32_t index) {
    const std::string name = MessageFileName(path);
    const TLoneFace lone = openLoneFace(path, std::max<std::int32_t>(index, 0));
    const FT_Error error = lone.Error;
    if (error == FT_Err_Invalid_Argument && index > 0) {
        throw EKerravelError(name + " holds no face " + std::to_string(index));
    }
    if (error != 0) {
        throw EKerravelError(name + " is not a font file");
    }
    const FT_Face face = lone.Face.get();
    if (index < 0 || index >= face->num_faces) {
        throw EKerravelError(name + " holds no face " + std::to_string(index));
    }
    TFaceFacts facts;
    facts.Names = namesOf(face);
    facts.FullName = faceNameOf(face);
    facts.Title = titleOf(face);
    facts.Scalable = FT_IS_SCALABLE(face);
    facts.Bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    facts.Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    auto table = [face](FT_ULong tag) {
        FT_ULong length = 0;
        std::vector<std::uint8_t> bytes;
        // The length first; a face without the table (Type 1, a bitmap font) leaves it empty.
        if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0) {
            bytes.resize(length);
            if (FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length) != 0) {
                bytes.clear();
            }
        }
        return bytes;
    };
    facts.NameTable = table(TTAG_name);
    facts.HeadTable = table(TTAG_head);
    return facts;
}

TFaceNames FreeTypeFaceNames(const std::string& path, std::int32_t index) { return FreeTypeFaceFacts(path, index).Names; }

std::string FreeTypeFamilyOfFile(const std::string& path) { return FreeTypeFaceNames(path, 0).Family; }

std::unique_ptr<TTextRenderer> MakeFreeTypeRenderer(TRenderMode mode) {
    switch (mode) {
    case TRenderMode::Qt:
        return nullptr;
    case TRenderMode::Mono:
        return std::make_unique<TFreeTypeTextRenderer>(TFreeTypeMode::Mono);
    case TRenderMode::Light:
        return std::make_unique<TFreeTypeTextRenderer>(TFreeTypeMode::Light);
    case TRenderMode::Unhinted:
        return std::make_unique<TFreeTypeTextRenderer>(TFreeTypeMode::Unhinted);
    case TRenderMode::Supersampled:
        return std::make_unique<TFreeTypeTextRenderer>(TFreeTypeMode::Supersampled);
    }
    return nullptr;
}

}  // namespace kerravel
