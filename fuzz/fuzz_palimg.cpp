// The palette loaders of binary files, each given the same bytes: Photoshop colour tables (.act),
// Windows bitmaps (.bmp) and PNG images (.png). A file either loads (its colours where the format
// puts them, the rest black with a notice naming their count), or is refused with a message that
// names it and the palette alone, or fails with "NAME, byte N: Read beyond end of file".

#include <string>

#include "fuzz_support.h"
#include "kerravel_palette.h"

using namespace kerravel;
using kerravel::fuzz::Fail;
using kerravel::fuzz::StartsWith;

namespace {

// The number of colours the result stands for: 256 without a notice, else the one it names.
int colourCount(const TPaletteLoadResult& result, const std::string& name) {
    if (result.Notice.empty()) {
        return 256;
    }
    for (int n = 1; n < 256; ++n) {
        if (result.Notice == FewerColoursNotice(name, n)) {
            return n;
        }
    }
    Fail("loaded with an unexpected notice: " + result.Notice);
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// Loads `content` as `name` and checks what every kind must; the colours read, or -1.
template <typename Load>
int run(Load load, const std::string& name, const std::string& content, TPalette& palette) {
    const std::string path = fuzz::ScratchPath(name);
    fuzz::WriteWholeFile(path, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    palette = DefaultPalette();
    TPaletteLoadResult result;
    try {
        result = load(path, palette);
    } catch (const EReadError& error) {
        const std::string text = error.what();
        if (!StartsWith(text, name + ", byte ") || text.find(": Read beyond end of file") == std::string::npos) {
            Fail("read error with an unexpected text: " + text);
        }
        result = TPaletteLoadResult{};
        result.Message = text;
    }
    if (!result.Loaded) {
        if (palette != DefaultPalette()) {
            Fail(name + ": a palette that did not load changed the colours");
        }
        if (!StartsWith(result.Message, name + " ") && !StartsWith(result.Message, name + ", byte ")) {
            Fail(name + ": refused with a message that does not name it: " + result.Message);
        }
        return -1;
    }
    const int count = colourCount(result, name);
    for (std::size_t i = 3 * static_cast<std::size_t>(count); i < palette.size(); ++i) {
        if (palette[i] != 0) {
            Fail(name + ": an entry past the colours of the file is not black");
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    TPalette palette{};

    const int act = run(LoadACTPalette, "fuzz.act", content, palette);
    bool actLoads = size == 768;
    if (size == 772) {
        const int count = (static_cast<std::uint8_t>(content[768]) << 8) | static_cast<std::uint8_t>(content[769]);
        actLoads = count >= 1 && count <= 256;
    }
    if ((act > 0) != actLoads) {
        Fail("fuzz.act: loaded or refused against its size and count");
    }
    if (act > 0 && content.compare(0, 3 * static_cast<std::size_t>(act),
                                   std::string(palette.begin(), palette.begin() + 3 * act)) != 0) {
        Fail("fuzz.act: the colours are not the file's first bytes");
    }

    const int bmp = run(LoadBitmapPalette, "fuzz.bmp", content, palette);
    if (bmp > 0) {
        const std::uint32_t headerSize = le32(content, 14);
        const std::size_t entry = headerSize == 12 ? 3 : 4;
        const std::size_t table = 14 + headerSize;
        for (std::size_t i = 0; i < static_cast<std::size_t>(bmp); ++i) {
            const std::size_t at = table + i * entry;
            if (static_cast<std::uint8_t>(content[at + 2]) != palette[3 * i] ||
                static_cast<std::uint8_t>(content[at + 1]) != palette[3 * i + 1] ||
                static_cast<std::uint8_t>(content[at]) != palette[3 * i + 2]) {
                Fail("fuzz.bmp: a colour is not the one in the table after the header");
            }
        }
    }

    const int png = run(LoadPNGPalette, "fuzz.png", content, palette);
    if (png > 0 &&
        content.find("PLTE" + std::string(palette.begin(), palette.begin() + 3 * png)) == std::string::npos) {
        Fail("fuzz.png: the colours are not those of a PLTE chunk of the file");
    }
    return 0;
}
