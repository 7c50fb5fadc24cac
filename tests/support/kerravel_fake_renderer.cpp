#include "kerravel_fake_renderer.h"

#include <algorithm>

#include "kerravel_codepage.h"
#include "lec_errors.h"

namespace kerravel::testing {

namespace {

class TFakeSurface : public TTextSurface {
public:
    TFakeSurface(const TChosenFont& font, std::int64_t& drawn) : font_(font), drawn_(drawn) {}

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
        ++drawn_;
        const std::int32_t width = TFakeTextRenderer::CharWidth(font_, character) - 1;
        const std::int32_t height = TFakeTextRenderer::LineHeight(font_) - 1;
        TGlyphImage image;
        // Like a real face, none has a glyph for what a code page leaves undefined.
        if (character == kNoCharacter) {
            image.Missing = true;
            return image;
        }
        if (width > 0 && height > 0) {
            image.Box = TInkBox{0, 1, width, 1 + height};
            image.Coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 255);
        }
        return image;
    }

private:
    TChosenFont font_;
    std::int64_t& drawn_;
};

}  // namespace

std::unique_ptr<TTextSurface> TFakeTextRenderer::CreateSurface(const TChosenFont& font) {
    Fonts.push_back(font);
    if (font.Size > kMaxSize) {
        throw EKerravelError("The fake renderer draws at most " + std::to_string(kMaxSize) + " points");
    }
    return std::make_unique<TFakeSurface>(font, DrawnGlyphs);
}

std::int32_t TFakeTextRenderer::CharWidth(const TChosenFont& font, char32_t character) {
    const std::int32_t styled = font.Bold || font.Italic ? 1 : 0;
    return (std::max(font.Size, 1) + 1) / 2 + static_cast<std::int32_t>(character % 3) + styled;
}

std::int32_t TFakeTextRenderer::LineHeight(const TChosenFont& font) {
    const std::int32_t size = std::max(font.Size, 1);
    return size + size / 3;
}

}  // namespace kerravel::testing
