#pragma once
// Text rendering on FreeType, with fontconfig to find the file of an installed family. Needs no Qt
// at all, so that a program can render without a GUI application.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kerravel_codepage.h"
#include "kerravel_render.h"

namespace kerravel {

class TFontconfig;

// How a glyph's outline becomes coverage. Every mode lays the cells out alike: widths, line height
// and baseline come from the face's unhinted metrics at the chosen size.
enum class TFreeTypeMode {
    Mono,          // hinted for black and white: coverage 0 or 255
    Light,         // lightly auto-hinted (vertically only), smoothed: 0..255
    Unhinted,      // the outline as designed, smoothed: 0..255
    Supersampled,  // the outline as designed drawn black and white at 4 x 4, each block averaged: 17 levels
};

// Sizes are points at 96 dpi. A character the face lacks is never drawn from another face: its cell
// is as wide as the face's box for missing characters (the space, where the box has no advance), and
// the box is what DrawGlyph gives for it. Bold and italic the face lacks are synthesized.
class TFreeTypeTextRenderer : public TTextRenderer {
public:
    explicit TFreeTypeTextRenderer(TFreeTypeMode mode);
    ~TFreeTypeTextRenderer() override;
    TFreeTypeTextRenderer(const TFreeTypeTextRenderer&) = delete;
    TFreeTypeTextRenderer& operator=(const TFreeTypeTextRenderer&) = delete;

    [[nodiscard]] TFreeTypeMode Mode() const { return mode_; }
    // Opens the face: the chosen file and face index, or else the installed face fontconfig matches
    // to the name, weight and slant.
    [[nodiscard]] std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override;

private:
    TFreeTypeMode mode_;
    // fontconfig's configuration, loaded for the first family looked up and released with the
    // renderer; the process's shared one is never released in a program without Qt.
    std::unique_ptr<TFontconfig> fontconfig_;
};

// The bytes of a font file, for a library to read them from: read through the file layer's checked
// open, since FreeType's and Qt's own opens of a FIFO block for ever. "Cannot open NAME" (with why
// for a folder, FIFO or device) for a file that is none to read; at most 256 MiB.
[[nodiscard]] std::vector<std::uint8_t> ReadFontFile(const std::string& path);

// The family of the first face in a font file: "Cannot open" for a file that cannot be read, and
// "NAME is not a font file" for one FreeType cannot read as a font.
[[nodiscard]] std::string FreeTypeFamilyOfFile(const std::string& path);

// The sizes a face draws best at: its strikes (of a face of bitmaps only, or embedded beside its
// outlines), and for outlines the pixel sizes from 6 to 64 at which its unhinted outlines of the code
// page's characters cover every pixel fully or not at all (the sizes a pixel font was drawn for).
[[nodiscard]] TFaceSizeHints FreeTypeFaceSizes(const TChosenFont& font, std::int32_t codePage = kDefaultCodePage);

// The family and style names of face `index` of a font file, as FreeType reads them: "Cannot open"
// for a file that cannot be read, "NAME is not a font file" for one that is none, and "NAME holds no
// face N" for an index beyond its faces.
[[nodiscard]] TFaceNames FreeTypeFaceNames(const std::string& path, std::int32_t index);

// What tells one face of a font file from every other: its names, styles and the bytes of its
// 'name' and 'head' tables (empty for a face without them, such as Type 1); errors as FreeTypeFaceNames.
struct TFaceFacts {
    TFaceNames Names;
    std::string FullName;  // from its name table, else its family and style
    std::string Title;     // the name a render of the file reports the face by
    bool Scalable = false;
    bool Bold = false;
    bool Italic = false;
    std::vector<std::uint8_t> NameTable;
    std::vector<std::uint8_t> HeadTable;
};
[[nodiscard]] TFaceFacts FreeTypeFaceFacts(const std::string& path, std::int32_t index);

// The default mode's surface for a font file's face that Qt cannot draw exactly: FreeType hinted for
// black and white, as Qt draws small sizes, with bold and italic synthesized where the face lacks them.
// A face found by its family is named by the names fontconfig found it under.
[[nodiscard]] std::unique_ptr<TTextSurface> FreeTypeSurfaceForQt(const TChosenFont& font,
                                                                 const TFaceNames& names = {});

// The installed face fontconfig matches to the name, weight and slant, as the FreeType modes draw
// it: the chosen font with its file and face index, the family (the one of its names asked for, else
// its first) and style fontconfig knows it by, and whether it has outlines. Qt's process only, whose
// fontconfig configuration it shares; "No installed font matches" where nothing does.
struct TInstalledFace {
    TChosenFont Font;
    TFaceNames Names;
    bool Outlines = true;
};
[[nodiscard]] TInstalledFace FreeTypeInstalledFace(const TChosenFont& font);

// The name a render reports a face by: its full name, unless that is no family's (such as
// "NimbusSans-Regular"), when it is named by its family and style.
[[nodiscard]] std::string ReportedFaceName(const std::string& fullName, const TFaceNames& names);

// The FreeType renderer of a mode; none for the Qt mode.
[[nodiscard]] std::unique_ptr<TTextRenderer> MakeFreeTypeRenderer(TRenderMode mode);

}  // namespace kerravel
