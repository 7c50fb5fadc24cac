// CMP colormaps: any file long enough reads, with its palette and tables at their fixed places;
// a shorter one fails with a read error.

#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "lec_files.h"
#include "lec_io.h"

using namespace kerravel;
using kerravel::fuzz::Fail;

namespace {
// Checks the reader against a fixed layout: header, palette, light tables, then transparency
// tables if the header asks for them. The constants mark where each part ends, and the test uses
// them both ways: a long enough file must not fail, and a too short one must not read.
constexpr std::size_t kLightStart = TCMPHeader::kSize + kPaletteSize;
constexpr std::size_t kTransStart = kLightStart + TCMPFile::kNumLightTables * 256;
constexpr std::size_t kFullSize = kTransStart + TCMPFile::kNumTransTables * 256;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<TCMPFile> file;
    try {
        TFileReader reader(std::make_unique<TMemorySource>(data, size));
        file = TCMPFile::CreateFromReader(reader, "input.cmp");
    } catch (const EReadError&) {
        // No header object exists after a failed read, so the flag is taken from bytes 8 to 11,
        // provided the input has them.
        const bool wantsTrans = size >= 12 && GetInt32LE(data + 8) > 0;
        if (size >= (wantsTrans ? kFullSize : kTransStart)) {
            Fail("a file long enough for its tables failed to read");
        }
        return 0;
    }
    const bool hasTrans = file->Header.TransTablesIncluded() > 0;
    // Comes before the comparisons below, which read the header and palette straight from data.
    if (size < (hasTrans ? kFullSize : kTransStart)) {
        Fail("a file too short for its tables read");
    }
    if (std::memcmp(file->Header.Bytes.data(), data, TCMPHeader::kSize) != 0 ||
        std::memcmp(file->Palette.data(), data + TCMPHeader::kSize, kPaletteSize) != 0) {
        Fail("header or palette not at their places");
    }
    if (file->LightTables.Count() != TCMPFile::kNumLightTables) {
        Fail("not 64 light tables");
    }
    // The pointer must be set exactly when the header's value is positive; the count is examined
    // only then.
    if (hasTrans != (file->TransTables != nullptr) ||
        (hasTrans && file->TransTables->Count() != TCMPFile::kNumTransTables)) {
        Fail("transparency tables do not follow the header");
    }
    return 0;
}
