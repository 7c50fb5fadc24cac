// An edited picture of a glyph strip coming back in (`import`, File > Import Strip Image): the
// bytes read by ReadStripImage as the image of a 7 x 5 strip, then mapped onto an 8-bit and a
// 16-bit font's strip. An image either is refused with one of the reader's messages (its size
// named against the strip's when the two differ), or comes as exactly 7 x 5 pixels that map onto
// both strips or are refused for a colour or index the mapping lacks. Qt's readers may never
// allocate beyond the strip (run.sh runs this harness with a small allocation limit).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kerravel_strip_image.h"
#include "strip_image_qt.h"

using namespace kerravel;
using kerravel::fuzz::Fail;
using kerravel::fuzz::StartsWith;

namespace {

constexpr std::int32_t kWidth = 7;
constexpr std::int32_t kHeight = 5;
const std::string kName = "fuzz.img";

std::unique_ptr<TSFTFile> stripFont(int bitsPerPixel) {
    auto font = std::make_unique<TSFTFile>();
    font->BMHeader.SetBitsPerPixel(bitsPerPixel);
    font->AddCharTable('a', 'a');
    font->Tables.Get(0).Defs.Get(0) = TSFTCharDef{0, kWidth};
    const std::size_t bytes = bitsPerPixel == 16 ? 2 : 1;
    font->Images.Add(TBMImage{kWidth, kHeight, std::vector<std::uint8_t>(kWidth * kHeight * bytes, 0)});
    return font;
}

// A palette of 16 grey steps and black after them: an RGB image in other colours is refused.
TPalette greys() {
    TPalette palette{};
    for (std::size_t i = 0; i < 16; ++i) {
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<std::uint8_t>(17 * i);
    }
    return palette;
}

bool isSizeRefusal(const std::string& text) {
    const std::string tail = " pixels; the glyph strip of this font is " + std::to_string(kWidth) + " x " +
                             std::to_string(kHeight);
    return StartsWith(text, "The image is ") && fuzz::EndsWith(text, tail) &&
           text != "The image is " + std::to_string(kWidth) + " x " + std::to_string(kHeight) + tail;
}

void importInto(int bitsPerPixel, const TStripImage& image) {
    const auto font = stripFont(bitsPerPixel);
    try {
        ImportStripImage(*font, image, greys());
    } catch (const EKerravelError& error) {
        const std::string text = error.what();
        const bool colour = StartsWith(text, "The image has ") && text.find("the palette does not have") != std::string::npos;
        const bool index = StartsWith(text, "The pixel at (") &&
                           text.find("which the image's colour table does not have") != std::string::npos;
        if (!colour && !index) {
            Fail("import into a " + std::to_string(bitsPerPixel) + "-bit strip refused with: " + text);
        }
        if (bitsPerPixel == 16 && colour) {
            Fail("a 16-bit strip takes every colour, yet was refused with: " + text);
        }
        if (std::any_of(font->Images.Get(0).Pixels.begin(), font->Images.Get(0).Pixels.end(),
                        [](std::uint8_t b) { return b != 0; })) {
            Fail("a refused import changed the strip");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::ScratchPath(kName);
    fuzz::WriteWholeFile(path, data, size);
    TStripImage image;
    try {
        image = ReadStripImage(path, TStripSize{kWidth, kHeight});
    } catch (const EKerravelError& error) {
        const std::string text = error.what();
        if (text != kName + " is neither a BMP nor a PNG image" && text != "Read beyond end of file" &&
            !StartsWith(text, kName + " cannot be read as an image: ") && !isSizeRefusal(text)) {
            Fail("refused with an unexpected text: " + text);
        }
        return 0;
    }
    if (image.Width != kWidth || image.Height != kHeight) {
        Fail("an image of another size was read: " + std::to_string(image.Width) + " x " +
             std::to_string(image.Height));
    }
    const std::size_t count = static_cast<std::size_t>(kWidth) * kHeight;
    if (image.Indexed ? (image.Indices.size() != count || image.Colours.size() > 256)
                      : (!image.Indices.empty() || image.Colours.size() != count)) {
        Fail("the pixels read are not one index or colour for each of the strip's");
    }
    for (const std::uint32_t colour : image.Colours) {
        if (colour > 0xFFFFFF) {
            Fail("a colour kept its alpha");
        }
    }
    importInto(8, image);
    importInto(16, image);
    return 0;
}
