#pragma once
// The glyph-strip rasteriser, written against a small text-renderer interface so that it can be
// tested and benchmarked without a window.

#include <cstdint>
#include <memory>
#include <string>

#include "lec_files.h"

namespace kerravel {

// The chosen font: what the font dialog holds.
struct TChosenFont {
    std::string Name = "MS Sans Serif";
    std::int32_t Size = 8;  // points
    bool Bold = false;
    bool Italic = false;
};

// A drawing surface carrying one font. Text is Windows-1252 bytes.
class TTextSurface {
public:
    virtual ~TTextSurface() = default;
    // Advance width of the text drawn in one run, in pixels.
    [[nodiscard]] virtual std::int32_t TextWidth(const std::string& text) = 0;
    // Height of the font's text line (ascent plus descent), in pixels.
    [[nodiscard]] virtual std::int32_t TextHeight(const std::string& text) = 0;
    // Sizes the surface and fills it with black.
    virtual void Prepare(std::int32_t width, std::int32_t height) = 0;
    // Draws the text with the top-left corner of its line at (x, y).
    virtual void DrawText(std::int32_t x, std::int32_t y, const std::string& text, std::uint8_t red,
                          std::uint8_t green, std::uint8_t blue) = 0;
    // One row of pixels as 0xffRRGGBB values.
    [[nodiscard]] virtual const std::uint32_t* ScanLine(std::int32_t y) const = 0;
};

class TTextRenderer {
public:
    virtual ~TTextRenderer() = default;
    [[nodiscard]] virtual std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) = 0;
};

// Lays out, draws and thresholds every character of the document's tables and appends the glyph
// strip as a new 8-bit image. Returns false (and does nothing) without a document; the caller
// refreshes the preview when it returns true. A document without characters gets a 0-wide image
// as tall as the font's line, with no pixel bytes.
bool RenderFont(TSFTFile* document, TTextRenderer& renderer, const TChosenFont& font, const TPalette& palette,
                std::int32_t selectedColor);

// "MS Sans Serif, 8 Point", then ", Bold" and ", Italic" as the font has them.
[[nodiscard]] std::string FontStatusText(const TChosenFont& font);

}  // namespace kerravel
