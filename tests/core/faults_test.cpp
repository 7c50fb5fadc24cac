// Faults that must lose nothing, above the file formats: exports and palette saves that cannot
// complete keep the earlier file; palette paths that are no regular file say "Cannot open" and
// return; huge fonts build their preview and export.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kerravel_faults.h"
#include "kerravel_palette.h"
#include "kerravel_preview.h"
#include "lec_errors.h"
#include "lec_io.h"
#include "lec_test_support.h"

#include <unistd.h>

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TTempDir;
using testing::WriteAll;

// Each failing save finds these bytes at its target and must leave them byte for byte, so a file
// cut short or partly overwritten shows up in the comparison.
const TBytes kEarlier = TByteBuilder().Text("the earlier file").Pattern(200, 5).Data;

// The cast keeps the low eight bits, so entry 0 is 1, entry 1 is 8, entry 36 is 253 and entry 37
// wraps from 260 to 4. Neighbouring entries differ, which lets the load tests below use this
// palette as a marker for "untouched".
TPalette rampPalette() {
    TPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return palette;
}

// The image does not carry its depth: bytesPerPixel must agree with the bits per pixel that the
// caller sets in the font header. Each factor is widened before multiplying, so the byte count is
// not computed in 32-bit integers.
TBMImage strip(std::int32_t width, std::int32_t height, int bytesPerPixel) {
    TBMImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels = testing::LargePattern(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                             static_cast<std::size_t>(bytesPerPixel),
                                         2);
    return image;
}

// Turns a save into text, so one comparison checks both that it failed and the exact message.
// Exceptions that are not EKerravelError pass through and fail the calling test.
template <typename Write>
std::string outcomeOf(Write write) {
    try {
        write();
    } catch (const EKerravelError& e) {
        return e.what();
    }
    return "saved";
}

// The two writers above the formats layer, each as "write something to this path".
struct TWriterCase {
    // Also the suffix of the test's name, so it must be unique among the rows and hold only
    // letters, digits or underscores.
    const char* Name;
    // The expected messages are built from this bare name, without the folder.
    const char* FileName;
    const char* Step;  // its name when run as another user
    std::string (*Write)(const std::string& path);
};

void PrintTo(const TWriterCase& c, std::ostream* os) { *os << c.Name; }

// The strip has 300 * 40 = 12000 pixel bytes, far more than the largest room the full-disk test
// grants, so the export cannot fit by chance.
std::string exportStrip(const std::string& path) {
    return outcomeOf([&] { ExportBitmap(Preview8Bit(strip(300, 40, 1), rampPalette()), path); });
}

std::string saveRampPalette(const std::string& path) {
    return outcomeOf([&] { SavePaintShopPalette(rampPalette(), path); });
}

// The variable exists so that its initialiser runs before main: the step is then known by name in
// whichever process has to run it. The names here must equal the Step column of kWriters.
[[maybe_unused]] const bool kExportStep = testing::RegisterFaultStep("export-bitmap", exportStrip);
[[maybe_unused]] const bool kPaletteStep = testing::RegisterFaultStep("save-palette", saveRampPalette);

const TWriterCase kWriters[] = {
    {"ExportBitmap", "strip.bmp", "export-bitmap", exportStrip},
    {"SavePaintShopPalette", "colours.pal", "save-palette", saveRampPalette},
};

class FailedWriteTest : public ::testing::TestWithParam<TWriterCase> {
protected:
    // The hook is global. An assertion or exception that leaves a test early would otherwise let
    // the full disk reach the tests that follow.
    void TearDown() override { SetWriteHookForTesting(nullptr); }
};

// A disk that takes this many bytes and then reports that it is full.
std::size_t gRoom = 0;
// Stands in for write(). With room 100 and a request for 1500 bytes it writes 100 and returns 100,
// a short write that the caller has to continue; the next call finds no room and fails with
// ENOSPC. What is left is kept in gRoom because the function has no parameter for it.
long fillingDisk(int fd, const void* data, std::size_t byteCount) {
    if (gRoom == 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t take = std::min(gRoom, byteCount);
    gRoom -= take;
    return static_cast<long>(::write(fd, data, take));
}

TEST_P(FailedWriteTest, FullDiskKeepsTheEarlierFileAndLeavesNoTemporary) {
    const TWriterCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File(c.FileName);
    // Room 0 fails on the first write; the other sizes fail after some bytes were accepted, when a
    // partial file already exists and has to be cleaned up.
    for (const std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{1500}}) {
        WriteAll(path, kEarlier);
        gRoom = room;
        // Installed after the earlier file is written and removed before it is read back, so the
        // shortage applies to the save alone.
        SetWriteHookForTesting(fillingDisk);
        EXPECT_EQ(c.Write(path), "Cannot save " + std::string(c.FileName) + ": Disk full") << room;
        SetWriteHookForTesting(nullptr);
        EXPECT_EQ(ReadAll(path), kEarlier) << room;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{c.FileName}) << room;
    }
    // With the hook gone the same path can be saved, so the failed rounds left nothing behind that
    // blocks a later save.
    EXPECT_EQ(c.Write(path), "saved");
}

// The same promise as with the hook, but here the file system itself runs out of space.
TEST_P(FailedWriteTest, FullTmpfsKeepsTheEarlierFileAndLeavesNoTemporary) {
    const TWriterCase& c = GetParam();
    TTempDir dir;
    const std::string mountPoint = dir.File("disk");
    std::filesystem::create_directory(mountPoint);
    // Room for the earlier file and a little more, not for a whole second file.
    const testing::TSmallDisk disk(mountPoint, 4096);
    if (!disk.Mounted()) {
        GTEST_SKIP() << testing::TSmallDisk::WhyNotMounted();
    }
    const std::string path = mountPoint + "/" + c.FileName;
    // The earlier file takes 4096 - 512 = 3584 bytes, which leaves at most 512 for the new one.
    const TBytes big = TByteBuilder().Pattern(4096 - 512, 9).Data;
    WriteAll(path, big);
    EXPECT_EQ(c.Write(path), "Cannot save " + std::string(c.FileName) + ": Disk full");
    EXPECT_EQ(ReadAll(path), big);
    // The mounted folder is listed itself, since dir.Entries() is asked about the folder above it
    // and a leftover would lie next to the target.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{c.FileName});
}

// A writer that opened the target in place would succeed here, because the file itself is
// writable. The expected EACCES shows that saving has to create something in the folder first.
TEST_P(FailedWriteTest, ReadOnlyFolderSaysCannotSaveAndKeepsTheEarlierFile) {
    const TWriterCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File(c.FileName);
    WriteAll(path, kEarlier);
    ::chmod(path.c_str(), 0666);  // the file may be written, the folder not
    const auto outcome = testing::RunWithoutWritePermission(dir.Path().string(), c.Step, c.Write, path);
    // A machine that cannot set up the restricted run skips the test; a run that was set up but
    // did not happen is a failure.
    if (!outcome.SkipReason.empty()) {
        GTEST_SKIP() << outcome.SkipReason;
    }
    ASSERT_TRUE(outcome.Ran);
    EXPECT_EQ(outcome.Output, std::string("Cannot save ") + c.FileName + ": " + std::strerror(EACCES));
    EXPECT_EQ(ReadAll(path), kEarlier);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{c.FileName});
}

INSTANTIATE_TEST_SUITE_P(Writers, FailedWriteTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<TWriterCase>& row) {
                             return std::string(row.param.Name);
                         });

// ---------------------------------------------------------------------------------------------
// A PaintShop file reads as its text does (found by fuzzing: an LF that began a line right after
// a CR LF line end was taken for part of that line end when read from a file).

std::string conversionErrorOf(const std::function<void(TPalette&)>& load, TPalette& palette) {
    // EConvertError alone becomes text. Other exceptions escape, so a file that cannot be opened
    // is not mistaken for a bad number.
    try {
        load(palette);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "loaded";
}

// After a CR LF, a further LF belongs to the next line's text, so the first number of that line
// reads as "\n7" and is refused. Text and file must give the same message.
TEST(PaintShopFile, ALineThatBeginsWithLFReadsAsItsText) {
    TTempDir dir;
    for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{255}}) {
        std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
        for (std::size_t i = 0; i < 256; ++i) {
            text += (i == at ? "\n" : "") + std::to_string(i) + " 1 2\r\n";
        }
        const std::string path = dir.File("lf.pal");
        WriteAll(path, TBytes(text.begin(), text.end()));
        const std::string expected =
            "lf.pal, line " + std::to_string(4 + at) + ": '\n" + std::to_string(at) + "' is not a valid integer value";
        TPalette fromText = rampPalette();
        TPalette fromFile = rampPalette();
        EXPECT_EQ(conversionErrorOf([&](TPalette& p) { (void)ParsePaintShopPalette(text, "lf.pal", p); }, fromText),
                  expected);
        EXPECT_EQ(conversionErrorOf([&](TPalette& p) { (void)LoadPALPalette(path, p); }, fromFile), expected);
        // A load that fails part way must not leave the entries it had already read in the
        // caller's palette.
        EXPECT_EQ(fromFile, rampPalette());
    }
}

// ---------------------------------------------------------------------------------------------
// Palette paths that are no regular file, as a recent-files entry may hold them.

struct TNotAFileCase {
    const char* Name;
    // Creates the object in the folder and returns its path. The extension becomes part of the
    // name, so one folder can hold the object once per extension without clashes.
    std::function<std::string(const TTempDir&, const std::string& extension)> Make;
};

void PrintTo(const TNotAFileCase& c, std::ostream* os) { *os << c.Name; }

const TNotAFileCase kNotAFile[] = {
    {"Folder",
     [](const TTempDir& dir, const std::string& ext) {
         std::filesystem::create_directory(dir.Path() / ("folder" + ext));
         return dir.File("folder" + ext);
     }},
    {"FifoWithoutWriter",
     [](const TTempDir& dir, const std::string& ext) {
         // Opening a pipe for reading normally waits until someone opens it for writing, which
         // nobody does here.
         testing::MakeFifo(dir.File("pipe" + ext));
         return dir.File("pipe" + ext);
     }},
    {"LinkToDevZero",
     [](const TTempDir& dir, const std::string& ext) {
         // Reading to the end never finishes on this device, so the loader has to refuse it before
         // reading.
         std::filesystem::create_symlink("/dev/zero", dir.Path() / ("zero" + ext));
         return dir.File("zero" + ext);
     }},
    {"LinkToDevNull",
     [](const TTempDir& dir, const std::string& ext) {
         // The opposite case: it ends at once and would look like an empty file, yet must give the
         // same "Cannot open".
         std::filesystem::create_symlink("/dev/null", dir.Path() / ("null" + ext));
         return dir.File("null" + ext);
     }},
};

class PaletteNotAFileTest : public ::testing::TestWithParam<TNotAFileCase> {};

TEST_P(PaletteNotAFileTest, EveryKindSaysCannotOpenAndReturns) {
#ifdef _WIN32
    if (std::string(GetParam().Name) != "Folder") {
        GTEST_SKIP() << testing::kNoFifosOrDevices;
    }
#endif
    TTempDir dir;
    for (const std::string ext : {".cmp", ".bm", ".sft", ".pal", ".gpl", ".act", ".bmp", ".png"}) {
        const std::string path = GetParam().Make(dir, ext);
        const std::string name = std::filesystem::path(path).filename().string();
        // Stays -1 if the call never delivers a result, which differs from both outcomes below.
        int result = -1;
        // 0: "Cannot open " + name + why and the palette untouched; 1: another outcome.
        const bool returned = testing::CallReturns(
            [&] {
                TPalette palette = rampPalette();
                try {
                    (void)LoadPaletteFile(path, palette);
                } catch (const ECannotOpen& e) {
                    // A folder has a reason text of its own; pipes and devices share the other
                    // one.
                    const std::string reason = std::string(GetParam().Name) == "Folder" ? kFolderText : kNotRegularFileText;
                    return std::string(e.what()) == "Cannot open " + name + ": " + reason && palette == rampPalette() ? 0
                                                                                                                     : 1;
                } catch (const EKerravelError&) {
                    return 1;
                }
                // Loading without an error is wrong as well, so a normal return counts as a
                // failure.
                return 1;
            },
            30, &result);
        EXPECT_TRUE(returned) << "blocked on " << name;
        EXPECT_EQ(result, 0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PaletteNotAFileTest, ::testing::ValuesIn(kNotAFile),
                         [](const ::testing::TestParamInfo<TNotAFileCase>& row) {
                             return std::string(row.param.Name);
                         });

// ---------------------------------------------------------------------------------------------
// A huge but valid font builds its preview and exports it.

struct THugeCase {
    const char* Name;
    std::int32_t BitsPerPixel;
    std::size_t ExportedSize;
};

void PrintTo(const THugeCase& c, std::ostream* os) { *os << c.Name; }

class HugePreviewTest : public ::testing::TestWithParam<THugeCase> {};

TEST_P(HugePreviewTest, WideStripBuildsItsPreviewAndExports) {
    const THugeCase& c = GetParam();
    TTempDir dir;
    TSFTFile font;
    // The table ends at the largest 16-bit code, where a 16-bit loop counter would wrap round
    // instead of stopping.
    font.AddCharTable(0, 65535);
    font.BMHeader.SetBitsPerPixel(c.BitsPerPixel);
    font.Images.Add(strip(30000, 300, c.BitsPerPixel == 16 ? 2 : 1));

    const auto preview = BuildPreview(&font, rampPalette());
    // Must stop the test here: the lines below dereference the optional.
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->BitsPerPixel, c.BitsPerPixel);
    EXPECT_EQ(preview->Width, 30000);
    EXPECT_EQ(preview->Height, 300);

    ExportBitmap(*preview, dir.File("huge.bmp"));
    const TBytes exported = testing::ReadLargeFile(dir.File("huge.bmp"));
    EXPECT_EQ(exported.size(), c.ExportedSize);
    // The first stored row is the bottom one: its first pixel is the image's last row's first.
    const std::size_t rowsAt = c.BitsPerPixel == 8 ? 1078 : 66;
    // Row 299 starts at byte 299 * 30000 = 8970000 with one byte per pixel and at 17940000 with
    // two.
    const std::size_t bottomRow = static_cast<std::size_t>(299) * 30000 * (c.BitsPerPixel == 16 ? 2 : 1);
    EXPECT_EQ(exported[rowsAt], font.Images.Get(0).Pixels[bottomRow]);
}

// The sizes are the offset of the pixels plus the rows. Rows of 30000 and 60000 bytes are already
// multiples of four, so BMP adds no padding. The 8-bit offset 1078 is 14 + 40 bytes of headers and
// 256 colours of four bytes.
INSTANTIATE_TEST_SUITE_P(Depths, HugePreviewTest,
                         ::testing::Values(THugeCase{"EightBit", 8, 1078u + 30000u * 300u},
                                           THugeCase{"SixteenBit", 16, 66u + 60000u * 300u}),
                         [](const ::testing::TestParamInfo<THugeCase>& row) {
                             return std::string(row.param.Name);
                         });

}  // namespace
}  // namespace kerravel
