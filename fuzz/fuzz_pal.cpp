// PaintShop palettes: the parser either replaces all 256 colours, or says why not and leaves the
// palette alone, or fails with a conversion error and leaves the palette alone. Reading the same
// bytes from a file gives the same answer, and a palette that loads writes back and loads again
// into the same colours.

#include <memory>
#include <string>

#include "fuzz_support.h"
#include "kerravel_palette.h"
#include "lec_io.h"

using namespace kerravel;
using kerravel::fuzz::Fail;

namespace {

struct TOutcome {
    TPaletteLoadResult Result;
    std::string Error;  // the conversion error's text, when there was one
    TPalette Palette{};
};

// `hasZero`: the text holds a zero byte, where an error's text (a C string) ends early.
template <typename Load>
TOutcome run(Load load, bool hasZero) {
    TOutcome outcome;
    outcome.Palette = DefaultPalette();
    const TPalette before = outcome.Palette;
    try {
        outcome.Result = load(outcome.Palette);
    } catch (const EConvertError& error) {
        outcome.Error = error.what();
        const std::string tail = "' is not a valid integer value";
        const bool endsWithTail = outcome.Error.size() > tail.size() &&
                                  outcome.Error.compare(outcome.Error.size() - tail.size(), tail.size(), tail) == 0;
        if (outcome.Error.empty() || outcome.Error.front() != '\'' || (!endsWithTail && !hasZero)) {
            Fail("conversion error with an unexpected text: " + outcome.Error);
        }
    }
    if (!outcome.Result.Loaded && outcome.Palette != before) {
        Fail("a palette that did not load changed the colours");
    }
    if (!outcome.Result.Loaded && outcome.Error.empty() &&
        outcome.Result.Message != "fuzz.pal is not a PaintShop palette" &&
        outcome.Result.Message != "fuzz.pal is not a 256-color PaintShop palette") {
        Fail("refused with an unexpected message: " + outcome.Result.Message);
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string savedPath = fuzz::ScratchPath("saved.pal");
    const std::string content(reinterpret_cast<const char*>(data), size);
    const bool hasZero = content.find('\0') != std::string::npos;

    const TOutcome parsed = run([&](TPalette& palette) { return ParsePaintShopPalette(content, "fuzz.pal", palette); }, hasZero);

    // Read as a file is: through the reader, which stops reading once the outcome is fixed.
    const TOutcome loaded = run(
        [&](TPalette& palette) {
            TFileReader reader(std::make_unique<TMemorySource>(data, size));
            return ReadPALPalette(reader, "fuzz.pal", palette);
        },
        hasZero);
    if (parsed.Result.Loaded != loaded.Result.Loaded || parsed.Result.Message != loaded.Result.Message ||
        parsed.Error != loaded.Error || parsed.Palette != loaded.Palette) {
        Fail("the file gives another answer than its text");
    }

    if (parsed.Result.Loaded) {
        SavePaintShopPalette(parsed.Palette, savedPath);
        const TOutcome again = run([&](TPalette& palette) { return LoadPALPalette(savedPath, palette); }, false);
        if (!again.Result.Loaded || again.Palette != parsed.Palette) {
            Fail("a saved palette does not load back into the same colours");
        }
    }
    return 0;
}
