#pragma once
// The built-in palette and the palette loaders.

#include <cstdint>
#include <string>

#include "lec_files.h"

namespace kerravel {

[[nodiscard]] const TPalette& DefaultPalette();
// What the status bar calls the built-in palette: the game's file it comes from.
inline constexpr const char* kBuiltInPaletteName = "uicolormap.cmp";

enum class TPaletteKind { None, CMP, BM, SFT, PAL, GPL, ACT, BMP, PNG };
// By the lower-cased extension: ".cmp", ".bm", ".sft", ".pal", ".gpl", ".act", ".bmp", ".png";
// anything else is None.
[[nodiscard]] TPaletteKind PaletteKindOf(const std::string& path);

// Loaded: the palette was replaced, and Notice is what the user should know about it (a file of
// fewer than 256 colours, whose other entries are black), empty when nothing is to be said.
// Otherwise Message is the plain message to show (name + " does not contain a palette", ...);
// empty when nothing is to be said. "Cannot open", read errors and conversion errors are thrown.
struct TPaletteLoadResult {
    bool Loaded = false;
    std::string Message;
    std::string Notice;
    std::int32_t Colours = 256;  // how many entries the file gave; the rest are black
};

TPaletteLoadResult LoadCMPPalette(const std::string& path, TPalette& palette);
TPaletteLoadResult LoadBMPalette(const std::string& path, TPalette& palette);
TPaletteLoadResult LoadSFTPalette(const std::string& path, TPalette& palette);
// A PaintShop palette, or a file of exactly 768 bytes that does not begin with "JASC-PAL": the
// 256 colours as they stand.
TPaletteLoadResult LoadPALPalette(const std::string& path, TPalette& palette);
// The same for the bytes a reader holds, as if they were the file `fileName`.
TPaletteLoadResult ReadPALPalette(TFileReader& reader, const std::string& fileName, TPalette& palette);
// A GIMP palette (.gpl).
TPaletteLoadResult LoadGPLPalette(const std::string& path, TPalette& palette);
// A Photoshop colour table (.act): 768 bytes of colours, maybe followed by a big-endian colour
// count and transparent index.
TPaletteLoadResult LoadACTPalette(const std::string& path, TPalette& palette);
// The colour table of a Windows bitmap of 1, 2, 4 or 8 bits per pixel.
TPaletteLoadResult LoadBitmapPalette(const std::string& path, TPalette& palette);
// The PLTE chunk of an indexed PNG image.
TPaletteLoadResult LoadPNGPalette(const std::string& path, TPalette& palette);
// Picks the loader by extension; an unknown kind is not loaded and says nothing.
TPaletteLoadResult LoadPaletteFile(const std::string& path, TPalette& palette);
// The palette of any file palettes are loaded from: fails with the loader's message, or with one
// of its own for a file of a kind that holds no palette. `notice` gets the loader's notice.
[[nodiscard]] TPalette LoadPaletteSource(const std::string& path, std::string& notice);
[[nodiscard]] TPalette LoadPaletteSource(const std::string& path);

// The PaintShop (JASC-PAL) text format. `fileName` is the bare name used in messages. A malformed
// colour line throws EConvertError, which names the file and the line, and leaves `palette` as it
// was.
TPaletteLoadResult ParsePaintShopPalette(const std::string& content, const std::string& fileName, TPalette& palette);
// The GIMP palette text format, likewise.
TPaletteLoadResult ParseGimpPalette(const std::string& content, const std::string& fileName, TPalette& palette);
// Optional leading spaces, then [+-]digits or $hex, 32-bit; EConvertError otherwise.
[[nodiscard]] std::int32_t StrToInt(const std::string& text);
// JASC-PAL with CR LF line ends, written safely.
void SavePaintShopPalette(const TPalette& palette, const std::string& path);

// For the loaders: the notice of a file of `count` colours, 1 to 255, whose other entries are black.
[[nodiscard]] std::string FewerColoursNotice(const std::string& fileName, int count);

}  // namespace kerravel
