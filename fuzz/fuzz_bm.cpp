// BM images: a file either reads into images whose sizes match their buffers and the palette that
// follows them, or fails with a read error; nothing else.

#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "lec_files.h"
#include "lec_io.h"

using namespace kerravel;
using kerravel::fuzz::Fail;

// Parses the input from memory and then walks the same bytes again, comparing what was read with
// where it must have come from. Read and out-of-memory errors are accepted outcomes; any other
// exception escapes to the fuzzer as a crash. offset follows the file through the images, so the
// palette check has to come after the loop.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<TBMFile> file;
    try {
        TFileReader reader(std::make_unique<TMemorySource>(data, size));
        file = TBMFile::CreateFromReader(reader, "input.bm");
    } catch (const EReadError&) {
        return 0;
    } catch (const EOutOfMemory&) {
        return 0;
    }
    if (std::memcmp(file->Header.Bytes.data(), data, TBMHeader::kSize) != 0) {
        Fail("the header is not the file's first 128 bytes");
    }
    const std::int32_t numImages = file->Header.NumImages();
    // A zero or negative NumImages must give no images at all.
    if (file->Images.Count() != (numImages > 0 ? numImages : 0)) {
        Fail("image count differs from NumImages");
    }
    std::size_t offset = TBMHeader::kSize;
    for (std::int32_t i = 0; i < file->Images.Count(); ++i) {
        const TBMImageView image = file->Images.Get(i);
        // Widened before multiplying: 65536 x 65536 would not fit in 32 bits.
        const std::int64_t count =
            static_cast<std::int64_t>(image.Width) * image.Height * file->Header.BytesPerPixel();
        if (count < 0 || image.Pixels.size() != static_cast<std::uint64_t>(count)) {
            Fail("pixel buffer size differs from Width x Height");
        }
        // Steps over the width and height, 4 bytes each, stored before the pixels.
        offset += 8;
        if (!image.Pixels.empty() && std::memcmp(image.Pixels.data(), data + offset, image.Pixels.size()) != 0) {
            Fail("pixels are not the file's bytes");
        }
        offset += image.Pixels.size();
    }
    const TPalette zero{};
    // Only the value 2 announces a palette; with any other the palette must have stayed all zero.
    if (file->Header.PaletteIncluded() == 2) {
        if (offset + kPaletteSize > size || std::memcmp(file->Palette.data(), data + offset, kPaletteSize) != 0) {
            Fail("the palette is not the 768 bytes after the images");
        }
    } else if (file->Palette != zero) {
        Fail("a file without a palette read one");
    }
    return 0;
}
