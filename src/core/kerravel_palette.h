#pragma once
// The built-in palette and the palette loaders.

#include <cstdint>
#include <string>

#include "lec_files.h"

namespace kerravel {

[[nodiscard]] const TPalette& DefaultPalette();

enum class TPaletteKind { None, CMP, BM, SFT, PAL };
// By the lower-cased extension: ".cmp", ".bm", ".sft", ".pal"; anything else is None.
[[nodiscard]] TPaletteKind PaletteKindOf(const std::string& path);

// Loaded: the palette was replaced. Otherwise Message is the plain message to show
// (name + " does not contain a palette", ...); empty when nothing is to be said.
// "Cannot open", read errors and conversion errors are thrown.
struct TPaletteLoadResult {
    bool Loaded = false;
    std::string Message;
};

TPaletteLoadResult LoadCMPPalette(const std::string& path, TPalette& palette);
TPaletteLoadResult LoadBMPalette(const std::string& path, TPalette& palette);
TPaletteLoadResult LoadSFTPalette(const std::string& path, TPalette& palette);
TPaletteLoadResult LoadPALPalette(const std::string& path, TPalette& palette);
// The same for the bytes a reader holds, as if they were the file `fileName`.
TPaletteLoadResult ReadPALPalette(TFileReader& reader, const std::string& fileName, TPalette& palette);
// Picks the loader by extension; an unknown kind is not loaded and says nothing.
TPaletteLoadResult LoadPaletteFile(const std::string& path, TPalette& palette);
// The palette of any file palettes are loaded from: fails with the loader's message, or with one
// of its own for a file of a kind that holds no palette.
[[nodiscard]] TPalette LoadPaletteSource(const std::string& path);

// The PaintShop (JASC-PAL) text format. `fileName` is the bare name used in messages. A malformed
// colour line throws EConvertError and leaves `palette` as it was.
TPaletteLoadResult ParsePaintShopPalette(const std::string& content, const std::string& fileName, TPalette& palette);
// Optional leading spaces, then [+-]digits or $hex, 32-bit; EConvertError otherwise.
[[nodiscard]] std::int32_t StrToInt(const std::string& text);
// JASC-PAL with CR LF line ends, written safely.
void SavePaintShopPalette(const TPalette& palette, const std::string& path);

}  // namespace kerravel
