#include "kerravel_fake_renderer.h"

#include <algorithm>

#include "lec_errors.h"

namespace kerravel::testing {

namespace {

class TFakeSurface : public TTextSurface {
public:
    explicit TFakeSurface(const TChosenFont& font) : font_(font) {}

    std::int32_t TextWidth(const std::string& text) override {
        std::int32_t width = 0;
        for (const char code : text) {
            width += TFakeTextRenderer::CharWidth(font_, code);
        }
        return width;
    }
    std::int32_t TextHeight(const std::string& /*text*/) override { return TFakeTextRenderer::LineHeight(font_); }
    void Prepare(std::int32_t width, std::int32_t height) override {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xff000000u);
    }
    void DrawText(std::int32_t x, std::int32_t y, const std::string& text, std::uint8_t red, std::uint8_t green,
                  std::uint8_t blue) override {
        const std::uint32_t color = 0xff000000u | (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
        for (const char code : text) {
            const std::int32_t width = TFakeTextRenderer::CharWidth(font_, code);
            for (std::int32_t row = std::max(y + 1, 0); row < std::min(y + height_, height_); ++row) {
                for (std::int32_t column = std::max(x, 0); column < std::min(x + width - 1, width_); ++column) {
                    pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                            static_cast<std::size_t>(column)] = color;
                }
            }
            x += width;
        }
    }
    const std::uint32_t* ScanLine(std::int32_t y) const override {
        if (y < 0 || y >= height_) {
            throw EListError("Scan line index is out of bounds: " + std::to_string(y));
        }
        return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }

private:
    TChosenFont font_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace

std::unique_ptr<TTextSurface> TFakeTextRenderer::CreateSurface(const TChosenFont& font) {
    Fonts.push_back(font);
    if (font.Size > kMaxSize) {
        throw EKerravelError("The fake renderer draws at most " + std::to_string(kMaxSize) + " points");
    }
    return std::make_unique<TFakeSurface>(font);
}

std::int32_t TFakeTextRenderer::CharWidth(const TChosenFont& font, char code) {
    const std::int32_t styled = font.Bold || font.Italic ? 1 : 0;
    return (std::max(font.Size, 1) + 1) / 2 + static_cast<std::uint8_t>(code) % 3 + styled;
}

std::int32_t TFakeTextRenderer::LineHeight(const TChosenFont& font) {
    const std::int32_t size = std::max(font.Size, 1);
    return size + size / 3;
}

}  // namespace kerravel::testing
