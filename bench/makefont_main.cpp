// kerravel_makefont large|typical OUT: writes one of the benchmark fonts.
// kerravel_makefont codes OUT: writes the text template's character codes, in strip order, for the
// comparison programs.

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "bench_fonts.h"
#include "kerravel_templates.h"

namespace {

constexpr std::int32_t kTextTemplate = 5;

// Walks the tables in order, and each table's definitions in order, so line n of the output
// belongs to the nth glyph of the strip. compare_freetype reads these decimal numbers back.
void writeCodes(const char* path) {
    std::unique_ptr<kerravel::TSFTFile> document;
    kerravel::BuildFromTemplate(document, kTextTemplate);
    std::ofstream out(path);
    for (std::int32_t t = 0; t < document->Tables.Count(); ++t) {
        const kerravel::TSFTCharTable& table = document->Tables.Get(t);
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            // A definition's code is its position added to the table's first character: a table
            // starting at 32 yields 32, 33, 34.
            out << (table.FirstChar + i) << '\n';
        }
    }
    // A failed open or an earlier failed write leaves the stream in error, so this one check after
    // the flush covers them all.
    if (!out.flush()) {
        throw std::runtime_error(std::string("cannot write ") + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Testing argc first keeps strcmp off a missing argument, and sends any wrong argument count
    // to the usage message with exit code 2.
    const auto is = [&](const char* mode) { return argc == 3 && std::strcmp(argv[1], mode) == 0; };
    if (!is("large") && !is("typical") && !is("codes")) {
        std::fprintf(stderr, "usage: kerravel_makefont large|typical|codes OUT\n");
        return 2;
    }
    try {
        if (is("codes")) {
            writeCodes(argv[2]);
        } else {
            const auto font = is("large") ? kerravel::bench::MakeLargeFont() : kerravel::bench::MakeTypicalFont();
            font->SaveToFile(argv[2]);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
