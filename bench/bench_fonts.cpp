/*
 * Builds in memory the two fonts that the file benchmarks and kerravel_makefont save, and manages
 * the scratch folder. Each maker adds its character tables first, since layOut can place only
 * definitions that already exist, then moves one patterned image into the font. Nothing here
 * touches the disk except TTempFolder.
 */
#include "bench_fonts.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "kerravel_templates.h"

namespace kerravel::bench {

namespace {

// A pattern rather than zeros, so that nothing below can take a shortcut over blank pages.
void fillPixels(TBMImage& image, std::int32_t width, std::int32_t height) {
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Xorshift with a fixed seed, so every run gets the same pixels. The seed must not be zero, or
    // the state would stay zero. About one pixel in eight becomes 255.
    std::uint32_t state = 2463534242u;
    for (auto& pixel : image.Pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel = (state & 7u) == 0 ? 255 : 0;
    }
}

// x runs on across tables, so a table's first glyph starts where the previous table's last one
// ended.
void layOut(TSFTFile& font, std::int32_t glyphWidth) {
    std::int32_t x = 0;
    for (std::int32_t t = 0; t < font.Tables.Count(); ++t) {
        TSFTCharDefs defs = font.Tables.Get(t).Defs;
        for (std::int32_t i = 0; i < defs.Count(); ++i) {
            defs.Get(i).XOffset = x;
            defs.Get(i).Width = glyphWidth;
            x += glyphWidth;
        }
    }
}

}  // namespace

std::unique_ptr<TSFTFile> MakeLargeFont() {
    auto font = std::make_unique<TSFTFile>();
    font->FileName = "large.sft";
    font->AddCharTable(0, 65535);
    // Even at one pixel each, 65536 glyphs would overrun the 8192-pixel strip, so all sit at
    // offset 0 with width 0.
    layOut(*font, 0);
    TBMImage image;
    fillPixels(image, 8192, 8192);
    font->Images.Add(std::move(image));
    return font;
}

std::unique_ptr<TSFTFile> MakeTypicalFont() {
    auto font = std::make_unique<TSFTFile>();
    font->FileName = "msgfont.sft";
    AddTextRanges(*font);
    layOut(*font, 9);
    TBMImage image;
    // The 9 must match the width given to layOut: 138 glyphs end exactly at 1242, the strip's
    // right edge.
    fillPixels(image, 138 * 9, 19);
    font->Images.Add(std::move(image));
    return font;
}

TTempFolder::TTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kerravel-bench-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder under " + pattern);
    }
    path_ = buffer.data();
}

TTempFolder::~TTempFolder() {
    // With an error code a failed removal throws no filesystem error out of the destructor; the
    // folder is then left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace kerravel::bench
