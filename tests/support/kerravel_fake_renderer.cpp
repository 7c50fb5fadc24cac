/*
 * Gives tests a renderer and font tools whose results follow from plain arithmetic. A surface
 * keeps its own copy of the font but counts glyphs through a reference into the renderer that made
 * it, so that renderer must outlive it. The tools hold a fake for each mode and hand out thin
 * forwarders, so a test can still read the recorded fonts and counts after the forwarder is gone.
 * Requests for surfaces and sizes are recorded before they are checked, so refused ones show up
 * too.
 */
#include "kerravel_fake_renderer.h"

#include <algorithm>

#include "kerravel_codepage.h"
#include "lec_errors.h"
#include "lec_paths.h"

namespace kerravel::testing {

namespace {

class TFakeSurface : public TTextSurface {
public:
    // The level is copied, so changing the renderer's Level affects only surfaces made later.
    TFakeSurface(const TChosenFont& font, std::int64_t& drawn, std::uint8_t level)
        : font_(font), drawn_(drawn), level_(level) {}

    std::int32_t TextWidth(const std::u32string& text) override {
        std::int32_t width = 0;
        for (const char32_t character : text) {
            width += TFakeTextRenderer::CharWidth(font_, character);
        }
        return width;
    }
    std::int32_t TextHeight(const std::u32string& /*text*/) override { return TFakeTextRenderer::LineHeight(font_); }
    // The blocks stand on the bottom of the line.
    std::int32_t Ascent() override { return TFakeTextRenderer::LineHeight(font_); }
    std::string FaceName() override { return font_.Name; }
    TGlyphImage DrawGlyph(char32_t character) override {
        // Counts missing and empty glyphs as well.
        ++drawn_;
        const std::int32_t width = TFakeTextRenderer::CharWidth(font_, character) - 1;
        const std::int32_t height = TFakeTextRenderer::LineHeight(font_) - 1;
        TGlyphImage image;
        // Like a real face, none has a glyph for what a code page leaves undefined.
        if (character == kNoCharacter) {
            image.Missing = true;
            return image;
        }
        // At size 1 a character whose value divides by 3 has a cell of 1 by 1, which leaves no
        // block: the box stays empty, but the glyph is not missing.
        if (width > 0 && height > 0) {
            image.Box = TInkBox{0, 1, width, 1 + height};
            image.Coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), level_);
        }
        return image;
    }

private:
    TChosenFont font_;
    std::int64_t& drawn_;
    std::uint8_t level_;
};

// Hands the editor a renderer the tools keep, so that a test can look at what it drew.
class TForwardingRenderer : public TTextRenderer {
public:
    explicit TForwardingRenderer(TTextRenderer& renderer) : renderer_(renderer) {}
    std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override { return renderer_.CreateSurface(font); }

private:
    TTextRenderer& renderer_;
};

}  // namespace

std::unique_ptr<TTextSurface> TFakeTextRenderer::CreateSurface(const TChosenFont& font) {
    Fonts.push_back(font);
    if (font.Size > kMaxSize) {
        throw EKerravelError("The fake renderer draws at most " + std::to_string(kMaxSize) + " points");
    }
    return std::make_unique<TFakeSurface>(font, DrawnGlyphs, Level);
}

std::int32_t TFakeTextRenderer::CharWidth(const TChosenFont& font, char32_t character) {
    const std::int32_t styled = font.Bold || font.Italic ? 1 : 0;
    // Size 12 in bold gives the letter A, value 65, a width of 6 + 2 + 1 = 9. Sizes below 1 count
    // as 1, so no cell is narrower than one pixel.
    return (std::max(font.Size, 1) + 1) / 2 + static_cast<std::int32_t>(character % 3) + styled;
}

std::int32_t TFakeTextRenderer::LineHeight(const TChosenFont& font) {
    const std::int32_t size = std::max(font.Size, 1);
    return size + size / 3;
}

}  // namespace kerravel::testing

namespace kerravel::testing {

TFakeFontTools::TFakeFontTools(TFakeTextRenderer& qt) : qt_(qt) {
    for (std::size_t i = 0; i < kSmoothLevels.size(); ++i) {
        // Entry 0, Mono, keeps the full default level.
        freeType_[i + 1].Level = kSmoothLevels[i];
    }
}

TFakeTextRenderer& TFakeFontTools::Renderer(TRenderMode mode) {
    // Relies on the FreeType modes having the values 1 to 4.
    return mode == TRenderMode::Qt ? qt_ : freeType_[static_cast<std::size_t>(mode) - 1];
}

std::unique_ptr<TTextRenderer> TFakeFontTools::MakeRenderer(TRenderMode mode) {
    Made.push_back(mode);
    return std::make_unique<TForwardingRenderer>(Renderer(mode));
}

TFaceNames TFakeFontTools::FaceNames(const std::string& path, std::int32_t index) {
    const auto file = Files.find(path);
    const std::string name = ExtractFileName(path);
    if (file == Files.end()) {
        throw EKerravelError(name + " is not a font file");
    }
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<std::int32_t>(file->second.size())) {
        throw EKerravelError(name + " holds no face " + std::to_string(index));
    }
    return file->second[static_cast<std::size_t>(index)];
}

TFaceSizeHints TFakeFontTools::FaceSizes(const TChosenFont& font, std::int32_t codePage) {
    SizesAsked.push_back(font);
    SizesCodePages.push_back(codePage);
    // A font chosen by name alone has no file to look up and is accepted.
    if (!font.File.empty() && Files.count(font.File) == 0) {
        throw EKerravelError(ExtractFileName(font.File) + " is not a font file");
    }
    return Sizes;
}

}  // namespace kerravel::testing
