// PaintShop palettes: the parser either replaces the colours (all 256, or the count the file gives
// with the rest black and a notice naming it), or says why not and leaves the palette alone, or
// fails with a conversion error that names the line and leaves the palette alone. Reading the
// same bytes from a file gives the same answer, unless they are exactly 768 bytes that do not
// begin like a PaintShop file, which load as they stand; a palette that loads writes back and
// loads again into the same colours. A line longer than the readers' limit is a refusal of its own.

#include <memory>
#include <string>

#include "fuzz_support.h"
#include "kerravel_palette.h"
#include "kerravel_text_lines.h"
#include "lec_io.h"

using namespace kerravel;
using kerravel::fuzz::EndsWith;
using kerravel::fuzz::Fail;
using kerravel::fuzz::StartsWith;

namespace {

struct TOutcome {
    TPaletteLoadResult Result;
    std::string Error;  // the conversion error's text, when there was one
    TPalette Palette{};
};

// "fuzz.pal, line N: '" with N from 4 on, colour lines being 4 to 259.
bool namesAColourLine(const std::string& error) {
    static const std::string kPrefix = "fuzz.pal, line ";
    if (!StartsWith(error, kPrefix)) {
        return false;
    }
    std::size_t at = kPrefix.size();
    int line = 0;
    while (at < error.size() && error[at] >= '0' && error[at] <= '9' && line < 1000) {
        line = line * 10 + (error[at++] - '0');
    }
    return line >= 4 && line <= 259 && error.compare(at, 3, ": '") == 0;
}

// The notice of a palette of fewer colours, with those after them black.
void checkNotice(const TOutcome& outcome) {
    int count = 256;
    if (!outcome.Result.Notice.empty()) {
        count = 0;
        for (int n = 1; n < 256; ++n) {
            if (outcome.Result.Notice == FewerColoursNotice("fuzz.pal", n)) {
                count = n;
            }
        }
        if (count == 0) {
            Fail("loaded with an unexpected notice: " + outcome.Result.Notice);
        }
    }
    for (std::size_t i = 3 * static_cast<std::size_t>(count); i < outcome.Palette.size(); ++i) {
        if (outcome.Palette[i] != 0) {
            Fail("an entry past the colours of the file is not black");
        }
    }
}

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
        if (!namesAColourLine(outcome.Error) ||
            (!EndsWith(outcome.Error, "' is not a valid integer value") && !hasZero)) {
            Fail("conversion error with an unexpected text: " + outcome.Error);
        }
    }
    if (!outcome.Result.Loaded && outcome.Palette != before) {
        Fail("a palette that did not load changed the colours");
    }
    if (!outcome.Result.Loaded && outcome.Error.empty() &&
        outcome.Result.Message != "fuzz.pal is not a PaintShop palette" &&
        outcome.Result.Message != "fuzz.pal is not a 256-color PaintShop palette" &&
        !fuzz::IsLongLineRefusal(outcome.Result.Message, "fuzz.pal", TTextLines::kMaxLine)) {
        Fail("refused with an unexpected message: " + outcome.Result.Message);
    }
    if (outcome.Result.Loaded) {
        checkNotice(outcome);
    }
    return outcome;
}

bool isRawPalette(const std::string& content) {
    const std::size_t mark = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    return content.size() == 768 && content.compare(mark, 8, "JASC-PAL") != 0;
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
    if (isRawPalette(content)) {
        if (!loaded.Result.Loaded || !loaded.Result.Notice.empty() ||
            std::string(loaded.Palette.begin(), loaded.Palette.end()) != content) {
            Fail("768 bytes of another kind do not load as they stand");
        }
        return 0;
    }
    if (parsed.Result.Loaded != loaded.Result.Loaded || parsed.Result.Message != loaded.Result.Message ||
        parsed.Result.Notice != loaded.Result.Notice || parsed.Error != loaded.Error ||
        parsed.Palette != loaded.Palette) {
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
