// kerravel_makefont large|typical OUT: writes one of the benchmark fonts.

#include <cstdio>
#include <cstring>
#include <exception>

#include "bench_fonts.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "large") != 0 && std::strcmp(argv[1], "typical") != 0)) {
        std::fprintf(stderr, "usage: kerravel_makefont large|typical OUT\n");
        return 2;
    }
    try {
        const bool large = std::strcmp(argv[1], "large") == 0;
        const auto font = large ? kerravel::bench::MakeLargeFont() : kerravel::bench::MakeTypicalFont();
        font->SaveToFile(argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
