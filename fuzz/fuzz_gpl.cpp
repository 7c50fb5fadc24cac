// GIMP palettes: the parser either replaces the colours (the first ones the file gives, the rest
// black with a notice naming their count), or says why not and leaves the palette alone, or fails
// with a conversion error that names the line and leaves the palette alone. A line longer than
// the readers' limit is a refusal of its own. Reading the same
// bytes from a file gives the same answer.

#include <string>

#include "fuzz_support.h"
#include "kerravel_palette.h"
#include "kerravel_text_lines.h"

using namespace kerravel;
using kerravel::fuzz::EndsWith;
using kerravel::fuzz::Fail;
using kerravel::fuzz::StartsWith;

namespace {

struct TOutcome {
    TPaletteLoadResult Result;
    std::string Error;
    TPalette Palette{};
};

// "fuzz.gpl, line N: " with N from 2 on; the first line is the header.
bool namesALine(const std::string& text) {
    static const std::string kPrefix = "fuzz.gpl, line ";
    if (!StartsWith(text, kPrefix)) {
        return false;
    }
    std::size_t at = kPrefix.size();
    long line = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && line < 100000000) {
        line = line * 10 + (text[at++] - '0');
    }
    return line >= 2 && text.compare(at, 2, ": ") == 0;
}

template <typename Load>
TOutcome run(Load load, bool hasZero) {
    TOutcome outcome;
    outcome.Palette = DefaultPalette();
    const TPalette before = outcome.Palette;
    try {
        outcome.Result = load(outcome.Palette);
    } catch (const EConvertError& error) {
        outcome.Error = error.what();
        if (!namesALine(outcome.Error) ||
            (!EndsWith(outcome.Error, "' is not a colour value from 0 to 255") && !hasZero)) {
            Fail("conversion error with an unexpected text: " + outcome.Error);
        }
    }
    if (!outcome.Result.Loaded && outcome.Palette != before) {
        Fail("a palette that did not load changed the colours");
    }
    const std::string& message = outcome.Result.Message;
    if (!outcome.Result.Loaded && outcome.Error.empty() && message != "fuzz.gpl is not a GIMP palette" &&
        message != "fuzz.gpl holds no colours" &&
        !fuzz::IsLongLineRefusal(message, "fuzz.gpl", TTextLines::kMaxLine) &&
        !(namesALine(message) && EndsWith(message, ": more than 256 colours"))) {
        Fail("refused with an unexpected message: " + message);
    }
    if (outcome.Result.Loaded) {
        int count = outcome.Result.Notice.empty() ? 256 : 0;
        for (int n = 1; n < 256 && count == 0; ++n) {
            count = outcome.Result.Notice == FewerColoursNotice("fuzz.gpl", n) ? n : 0;
        }
        if (count == 0) {
            Fail("loaded with an unexpected notice: " + outcome.Result.Notice);
        }
        for (std::size_t i = 3 * static_cast<std::size_t>(count); i < outcome.Palette.size(); ++i) {
            if (outcome.Palette[i] != 0) {
                Fail("an entry past the colours of the file is not black");
            }
        }
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string inputPath = fuzz::ScratchPath("fuzz.gpl");
    const std::string content(reinterpret_cast<const char*>(data), size);
    const bool hasZero = content.find('\0') != std::string::npos;
    const TOutcome parsed =
        run([&](TPalette& palette) { return ParseGimpPalette(content, "fuzz.gpl", palette); }, hasZero);
    fuzz::WriteWholeFile(inputPath, data, size);
    const TOutcome loaded = run([&](TPalette& palette) { return LoadGPLPalette(inputPath, palette); }, hasZero);
    if (parsed.Result.Loaded != loaded.Result.Loaded || parsed.Result.Message != loaded.Result.Message ||
        parsed.Result.Notice != loaded.Result.Notice || parsed.Error != loaded.Error ||
        parsed.Palette != loaded.Palette) {
        Fail("the file gives another answer than its text");
    }
    return 0;
}
