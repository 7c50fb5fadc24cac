#include "kerravel_render.h"

#include <limits>
#include <new>
#include <vector>

namespace kerravel {

namespace {

struct TPlacedChar {
    char Code;
    std::int32_t XOffset;
};

// Every character of every table, in strip order, with its offset and width written into its
// definition. One surface measures them all: its widths do not depend on what it measured before.
std::vector<TPlacedChar> layOut(TSFTFile& document, TTextSurface& surface, std::string& stripText,
                                std::int32_t& stripWidth) {
    std::vector<TPlacedChar> placed;
    std::int64_t x = 0;
    std::string one(1, '\0');
    for (std::int32_t t = 0; t < document.Tables.Count(); ++t) {
        TSFTCharTable& table = document.Tables.Get(t);
        placed.reserve(placed.size() + static_cast<std::size_t>(table.Defs.Count()));
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const char code = static_cast<char>((table.FirstChar + i) & 0xFF);
            one[0] = code;
            TSFTCharDef& def = table.Defs.Get(i);
            def.XOffset = static_cast<std::int32_t>(x);
            def.Width = surface.TextWidth(one);
            if (def.Width < 0) {
                throw EKerravelError("The font gives a negative width for character " +
                                     std::to_string(static_cast<std::uint8_t>(code)));
            }
            placed.push_back({code, def.XOffset});
            stripText += code;
            x += def.Width;
            if (x > std::numeric_limits<std::int32_t>::max()) {
                throw EKerravelError("The glyph strip of this font is too wide");
            }
        }
    }
    stripWidth = static_cast<std::int32_t>(x);
    return placed;
}

}  // namespace

bool RenderFont(TSFTFile* document, TTextRenderer& renderer, const TChosenFont& font, const TPalette& palette,
                std::int32_t selectedColor) {
    if (document == nullptr) {
        return false;
    }
    // Only the low byte is a palette index; it is also the value of every glyph pixel.
    const auto colorIndex = static_cast<std::uint8_t>(selectedColor & 0xFF);
    const std::size_t entry = static_cast<std::size_t>(colorIndex) * 3;
    const std::uint8_t red = palette[entry];
    const std::uint8_t green = palette[entry + 1];
    const std::uint8_t blue = palette[entry + 2];

    std::unique_ptr<TTextSurface> surface = renderer.CreateSurface(font);
    std::string stripText;
    std::int32_t width = 0;
    const std::vector<TPlacedChar> placed = layOut(*document, *surface, stripText, width);
    // An empty strip still has the font's line height; it just holds no pixels.
    const std::int32_t height = surface->TextHeight(stripText);
    if (height < 0) {
        throw EKerravelError("The font gives a negative line height");
    }

    auto image = std::make_unique<TBMImage>();
    image->Width = width;
    image->Height = height;
    if (width > 0 && height > 0) {
        // Each character goes to its own offset, so the picture always matches the table even where
        // a run of text would kern or round its advances differently.
        surface->Prepare(width, height);
        std::string one(1, '\0');
        for (const TPlacedChar& c : placed) {
            one[0] = c.Code;
            surface->DrawText(c.XOffset, 0, one, red, green, blue);
        }
        try {
            image->Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        } catch (const std::length_error&) {
            throw EOutOfMemory();
        }
        // Any trace of colour is a glyph pixel, so partly covered edges count in full.
        std::uint8_t* out = image->Pixels.data();
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint32_t* line = surface->ScanLine(y);
            for (std::int32_t x = 0; x < width; ++x) {
                *out++ = (line[x] & 0x00FFFFFFu) != 0 ? colorIndex : 0;
            }
        }
    }
    document->Images.Add(std::move(*image));
    return true;
}

std::string FontStatusText(const TChosenFont& font) {
    std::string text = font.Name + ", " + std::to_string(font.Size) + " Point";
    if (font.Bold) {
        text += ", Bold";
    }
    if (font.Italic) {
        text += ", Italic";
    }
    return text;
}

}  // namespace kerravel
