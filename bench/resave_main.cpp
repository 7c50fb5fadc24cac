// kerravel_resave IN [OUT]: reads an SFT font and writes it back (to OUT, or over IN), the way
// Open then Save As does, so that the file layer can be timed as a whole process.

#include <cstdio>
#include <exception>

#include "lec_files.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kerravel_resave IN [OUT]\n");
        return 2;
    }
    try {
        const auto font = kerravel::TSFTFile::CreateFromFile(argv[1]);
        font->SaveToFile(argc == 3 ? argv[2] : argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
