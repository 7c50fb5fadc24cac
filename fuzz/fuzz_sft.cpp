// SFT fonts: read, write, read again. A font that reads must write back as the bytes it was read
// from (up to its last block) and read again into the same document; a write that fails part way
// must leave the earlier file and no temporary file behind.

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_support.h"
#include "lec_files.h"
#include "lec_io.h"

using namespace kerravel;
using kerravel::fuzz::Fail;

namespace {

// Compares the length of each list with the count or size that the font's own headers give for it,
// so a reader that drops or invents entries is caught before anything is written. A negative count
// in a header stands for an empty list.
void checkShape(const TSFTFile& font) {
    const std::int32_t numTables = font.Header.NumTables();
    if (font.Tables.Count() != (numTables > 0 ? numTables : 0)) {
        Fail("table count differs from NumTables");
    }
    for (std::int32_t t = 0; t < font.Tables.Count(); ++t) {
        const TSFTCharTable& table = font.Tables.Get(t);
        // Both ends belong to the range: FirstChar 65 and LastChar 67 give 3 definitions. A
        // LastChar below FirstChar gives n of zero or less, and the list must then be empty.
        const std::int32_t n = static_cast<std::int32_t>(table.LastChar) - table.FirstChar + 1;
        if (table.Defs.Count() != (n > 0 ? n : 0)) {
            Fail("definition count differs from the table's range");
        }
    }
    const std::int32_t numImages = font.BMHeader.NumImages();
    if (font.Images.Count() != (numImages > 0 ? numImages : 0)) {
        Fail("image count differs from NumImages");
    }
    for (std::int32_t i = 0; i < font.Images.Count(); ++i) {
        const TBMImageView image = font.Images.Get(i);
        // A negative side is accepted only together with a zero side and no pixels: -3 x 0 passes,
        // while -3 x 2 and -3 x -2 both fail because their product is not zero.
        if (image.Width < 0 || image.Height < 0) {
            if (!image.Pixels.empty() || static_cast<std::int64_t>(image.Width) * image.Height != 0) {
                Fail("an image with a negative side holds pixels");
            }
            continue;
        }
        // Each factor is widened before the multiplication, so that sides such as 70000 x 70000 do
        // not wrap in 32 bits and match a buffer that is too small.
        const auto expected = static_cast<std::uint64_t>(image.Width) * static_cast<std::uint64_t>(image.Height) *
                              static_cast<std::uint64_t>(font.BMHeader.BytesPerPixel());
        if (image.Pixels.size() != expected) {
            Fail("pixel buffer size differs from Width x Height");
        }
    }
}

// Compares two fonts from the outside in. The counts come first because Fail does not return: past
// them, an index taken from a is valid in b as well.
void checkSame(const TSFTFile& a, const TSFTFile& b) {
    if (a.Header.Bytes != b.Header.Bytes || a.BMHeader.Bytes != b.BMHeader.Bytes) {
        Fail("headers differ after a write and a second read");
    }
    if (a.Tables.Count() != b.Tables.Count() || a.Images.Count() != b.Images.Count()) {
        Fail("list sizes differ after a write and a second read");
    }
    for (std::int32_t t = 0; t < a.Tables.Count(); ++t) {
        const TSFTCharTable& x = a.Tables.Get(t);
        const TSFTCharTable& y = b.Tables.Get(t);
        if (x.FirstChar != y.FirstChar || x.LastChar != y.LastChar || x.Defs.Count() != y.Defs.Count()) {
            Fail("a character table differs after a write and a second read");
        }
        for (std::int32_t i = 0; i < x.Defs.Count(); ++i) {
            if (x.Defs.Get(i).XOffset != y.Defs.Get(i).XOffset || x.Defs.Get(i).Width != y.Defs.Get(i).Width) {
                Fail("a character definition differs after a write and a second read");
            }
        }
    }
    for (std::int32_t i = 0; i < a.Images.Count(); ++i) {
        const TBMImageView x = a.Images.Get(i);
        const TBMImageView y = b.Images.Get(i);
        if (x.Width != y.Width || x.Height != y.Height || x.Pixels != y.Pixels) {
            Fail("an image differs after a write and a second read");
        }
    }
    // The palettes are compared only when PaletteIncluded() is 2; with another value a difference
    // between them is let through.
    if (a.BMHeader.PaletteIncluded() == 2 && a.Palette != b.Palette) {
        Fail("the palette differs after a write and a second read");
    }
}

// A disk that fills after a number of bytes decided by the input.
std::size_t gWriteBudget = 0;
// Takes the place of write while the hook is set. With a budget of 10 and calls of 8 bytes, the
// first call writes 8, the second writes 2 as a short write, and the third returns -1 with ENOSPC.
long fillingDisk(int fd, const void* data, std::size_t byteCount) {
    const std::size_t now = byteCount < gWriteBudget ? byteCount : gWriteBudget;
    gWriteBudget -= now;
    if (now == 0) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<long>(::write(fd, data, now));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both paths are made once and reused for every input of the process, so each save here
    // replaces a file that an earlier input may have left.
    static const std::string firstPath = fuzz::ScratchPath("first.sft");
    static const std::string secondPath = fuzz::ScratchPath("second.sft");
    std::unique_ptr<TSFTFile> first;
    try {
        TFileReader reader(std::make_unique<TMemorySource>(data, size));
        first = TSFTFile::CreateFromReader(reader, "input.sft");
    } catch (const EReadError&) {
        // Input that cannot be read as a font, or that asks for too much memory, counts as a pass.
        // An exception of another type is not caught here and stops the fuzzer.
        return 0;
    } catch (const EOutOfMemory&) {
        return 0;
    }
    if (first->FileName != "input.sft" || first->TemplateIndex != -1) {
        Fail("FileName or TemplateIndex not as read");
    }
    checkShape(*first);

    first->SaveToFile(firstPath);
    const std::vector<std::uint8_t> firstBytes = fuzz::ReadWholeFile(firstPath);
    // The written font may be shorter than the input but not longer, and the size is tested first
    // so that memcmp stays inside data.
    if (firstBytes.size() > size || std::memcmp(firstBytes.data(), data, firstBytes.size()) != 0) {
        Fail("the written font is not the bytes it was read from");
    }

    // The written file is read through the file source: both sources must give the same font.
    const auto second = TSFTFile::CreateFromFile(firstPath);
    checkSame(*first, *second);
    // This save also puts a complete file at secondPath, which the full-disk write below has to
    // leave as it is.
    second->SaveToFile(secondPath);
    if (fuzz::ReadWholeFile(secondPath) != firstBytes) {
        Fail("the second write differs from the first");
    }

    // The disk fills somewhere inside the write: the earlier file stays as it was.
    gWriteBudget = firstBytes.empty() ? 0 : (data[size - 1] * 2654435761u) % firstBytes.size();
    // The budget is a remainder of the file's size, so it is at least one byte short of the whole:
    // a file of 100 bytes gets 0 to 99. A save that needs all its bytes must therefore run into
    // the error.
    SetWriteHookForTesting(fillingDisk);
    bool failed = false;
    try {
        first->SaveToFile(secondPath);
    } catch (const EWriteError&) {
        failed = true;
    }
    // The hook comes off before the checks, since the saves for the next input need real writes.
    SetWriteHookForTesting(nullptr);
    if (!failed) {
        Fail("a write into a full disk did not fail");
    }
    if (fuzz::ReadWholeFile(secondPath) != firstBytes) {
        Fail("a failed write changed the earlier file");
    }
    if (!fuzz::StrayFiles({"first.sft", "second.sft"}).empty()) {
        Fail("a failed write left a temporary file: " + fuzz::StrayFiles({"first.sft", "second.sft"})[0]);
    }
    return 0;
}
