#pragma once
// A text renderer with made-up metrics, for tests of what is built around the glyph strip rather
// than of the glyphs themselves: it needs no font files and no Qt.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kerravel_editor.h"
#include "kerravel_render.h"

namespace kerravel::testing {

// A character is (Size + 1) / 2 pixels wide plus its Unicode value % 3, one more when bold or
// italic; the line is Size + Size / 3 pixels high, its baseline at the bottom. Each character is
// drawn as a solid block, its cell's last column and first row left empty, covered at Level. The
// face drawn is always the one asked for. Sizes above kMaxSize are refused, as a real renderer
// refuses what it cannot draw.
class TFakeTextRenderer : public TTextRenderer {
public:
    static constexpr std::int32_t kMaxSize = 1000;

    std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override;

    [[nodiscard]] static std::int32_t CharWidth(const TChosenFont& font, char32_t character);
    [[nodiscard]] static std::int32_t LineHeight(const TChosenFont& font);

    // Every font a surface was made for, in order, and how many glyphs the surfaces drew.
    std::vector<TChosenFont> Fonts;
    std::int64_t DrawnGlyphs = 0;
    std::uint8_t Level = 255;
};

// Font tools over fake renderers. The Qt mode draws with the renderer given; each FreeType mode with
// one of its own, Mono at full coverage and the smoothed modes at levels below it (kSmoothLevels), so
// that thresholds and ramps tell the modes apart.
class TFakeFontTools : public TFontTools {
public:
    // Light, Unhinted, Supersampled.
    static constexpr std::array<std::uint8_t, 3> kSmoothLevels = {200, 100, 50};

    explicit TFakeFontTools(TFakeTextRenderer& qt);

    std::unique_ptr<TTextRenderer> MakeRenderer(TRenderMode mode) override;
    // The faces listed in Files; any other file is refused as no font.
    TFaceNames FaceNames(const std::string& path, std::int32_t index) override;
    TFaceSizeHints FaceSizes(const TChosenFont& font, std::int32_t codePage) override;

    // The renderer that draws the mode.
    [[nodiscard]] TFakeTextRenderer& Renderer(TRenderMode mode);

    std::vector<TRenderMode> Made;  // the modes a renderer was made for, in order
    std::map<std::string, std::vector<TFaceNames>> Files;
    TFaceSizeHints Sizes;  // of every face
    std::vector<TChosenFont> SizesAsked;
    std::vector<std::int32_t> SizesCodePages;  // the code page of each of SizesAsked

private:
    TFakeTextRenderer& qt_;
    std::array<TFakeTextRenderer, 4> freeType_;
};

}  // namespace kerravel::testing
