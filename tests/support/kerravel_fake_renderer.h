#pragma once
// A text renderer with made-up metrics, for tests of what is built around the glyph strip rather
// than of the glyphs themselves: it needs no font files and no Qt.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kerravel_render.h"

namespace kerravel::testing {

// A character is (Size + 1) / 2 pixels wide plus its Unicode value % 3, one more when bold or
// italic; the line is Size + Size / 3 pixels high, its baseline at the bottom. Each character is
// drawn as a solid block, its cell's last column and first row left empty. The face drawn is always
// the one asked for. Sizes above kMaxSize are refused, as a real renderer refuses what it cannot
// draw.
class TFakeTextRenderer : public TTextRenderer {
public:
    static constexpr std::int32_t kMaxSize = 1000;

    std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override;

    [[nodiscard]] static std::int32_t CharWidth(const TChosenFont& font, char32_t character);
    [[nodiscard]] static std::int32_t LineHeight(const TChosenFont& font);

    // Every font a surface was made for, in order, and how many glyphs the surfaces drew.
    std::vector<TChosenFont> Fonts;
    std::int64_t DrawnGlyphs = 0;
};

}  // namespace kerravel::testing
