// Faults that must lose nothing, above the file formats: exports and palette saves that cannot
// complete keep the earlier file; a damaged settings file starts with the defaults for what it
// cannot give; palette paths that are no regular file say "Cannot open" and return; huge fonts
// build their preview and export.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "kerravel_faults.h"
#include "kerravel_palette.h"
#include "kerravel_preview.h"
#include "kerravel_registry.h"
#include "lec_io.h"
#include "lec_test_support.h"
#include "settings_qt.h"

#include <unistd.h>

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TTempDir;
using testing::WriteAll;

const TBytes kEarlier = TByteBuilder().Text("the earlier file").Pattern(200, 5).Data;

TPalette rampPalette() {
    TPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return palette;
}

TBMImage strip(std::int32_t width, std::int32_t height, int bytesPerPixel) {
    TBMImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels = testing::LargePattern(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                             static_cast<std::size_t>(bytesPerPixel),
                                         2);
    return image;
}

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
    const char* Name;
    const char* FileName;
    const char* Step;  // its name when run as another user
    std::string (*Write)(const std::string& path);
};

void PrintTo(const TWriterCase& c, std::ostream* os) { *os << c.Name; }

std::string exportStrip(const std::string& path) {
    return outcomeOf([&] { ExportBitmap(Preview8Bit(strip(300, 40, 1), rampPalette()), path); });
}

std::string saveRampPalette(const std::string& path) {
    return outcomeOf([&] { SavePaintShopPalette(rampPalette(), path); });
}

[[maybe_unused]] const bool kExportStep = testing::RegisterFaultStep("export-bitmap", exportStrip);
[[maybe_unused]] const bool kPaletteStep = testing::RegisterFaultStep("save-palette", saveRampPalette);

const TWriterCase kWriters[] = {
    {"ExportBitmap", "strip.bmp", "export-bitmap", exportStrip},
    {"SavePaintShopPalette", "colours.pal", "save-palette", saveRampPalette},
};

class FailedWriteTest : public ::testing::TestWithParam<TWriterCase> {
protected:
    void TearDown() override { SetWriteHookForTesting(nullptr); }
};

// A disk that takes this many bytes and then reports that it is full.
std::size_t gRoom = 0;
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
    for (const std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{1500}}) {
        WriteAll(path, kEarlier);
        gRoom = room;
        SetWriteHookForTesting(fillingDisk);
        EXPECT_EQ(c.Write(path), "Disk full") << room;
        SetWriteHookForTesting(nullptr);
        EXPECT_EQ(ReadAll(path), kEarlier) << room;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{c.FileName}) << room;
    }
    EXPECT_EQ(c.Write(path), "saved");
}

TEST_P(FailedWriteTest, FullTmpfsKeepsTheEarlierFileAndLeavesNoTemporary) {
    const TWriterCase& c = GetParam();
    TTempDir dir;
    const std::string mountPoint = dir.File("disk");
    std::filesystem::create_directory(mountPoint);
    // Room for the earlier file and a little more, not for a whole second file.
    const testing::TSmallDisk disk(mountPoint, 4096);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    const std::string path = mountPoint + "/" + c.FileName;
    const TBytes big = TByteBuilder().Pattern(4096 - 512, 9).Data;
    WriteAll(path, big);
    EXPECT_EQ(c.Write(path), "Disk full");
    EXPECT_EQ(ReadAll(path), big);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{c.FileName});
}

TEST_P(FailedWriteTest, ReadOnlyFolderSaysCannotSaveAndKeepsTheEarlierFile) {
    const TWriterCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File(c.FileName);
    WriteAll(path, kEarlier);
    ::chmod(path.c_str(), 0666);  // the file may be written, the folder not
    const auto outcome = testing::RunWithoutWritePermission(dir.Path().string(), c.Step, c.Write, path);
    if (!outcome.SkipReason.empty()) {
        GTEST_SKIP() << outcome.SkipReason;
    }
    ASSERT_TRUE(outcome.Ran);
    EXPECT_EQ(outcome.Output, std::string("Cannot save ") + c.FileName);
    EXPECT_EQ(ReadAll(path), kEarlier);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{c.FileName});
}

INSTANTIATE_TEST_SUITE_P(Writers, FailedWriteTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<TWriterCase>& info) {
                             return std::string(info.param.Name);
                         });

// ---------------------------------------------------------------------------------------------
// Settings files that cannot be read, or only in part.

const char* const kGoodSettings =
    "[General]\n"
    "FORM_LEFT=11\n"
    "FORM_TOP=22\n"
    "FORM_WIDTH=640\n"
    "FORM_HEIGHT=480\n"
    "FORM_MAXIMIZED=1\n"
    "FONT_NAME=DejaVu Sans Mono\n"
    "FONT_SIZE=13\n"
    "FONT_BOLD=1\n"
    "FONT_ITALIC=1\n"
    "LAST_OPEN_FONT=/fonts\n"
    "LAST_OPEN_PALETTE=/palettes\n"
    "LAST_SAVE_FONT=/saved\n"
    "LAST_EXPORT_BITMAP=/exported\n"
    "RECENT_FILE_0=/fonts/a.sft\n"
    "RECENT_FILE_1=/palettes/b.cmp\n"
    "RECENT_FILE_2=/palettes/c.pal\n"
    "RECENT_FILE_3=/fonts/d.sft\n"
    "RECENT_FILE_4=/palettes/e.bm\n";

// Each value as text, in the order of the file, for the good settings and for the defaults.
std::vector<std::string> valuesOf(const TSettings& s) {
    std::vector<std::string> values = {std::to_string(s.FormLeft),   std::to_string(s.FormTop),
                                       std::to_string(s.FormWidth),  std::to_string(s.FormHeight),
                                       std::to_string(s.FormMaximized), s.FontName,
                                       std::to_string(s.FontSize),   std::to_string(s.FontBold),
                                       std::to_string(s.FontItalic), s.LastOpenFont,
                                       s.LastOpenPalette,            s.LastSaveFont,
                                       s.LastExportBitmap};
    values.insert(values.end(), s.RecentFiles.begin(), s.RecentFiles.end());
    return values;
}

// What a value that is not in the file reads as: its default, except that a missing string reads
// as empty once the file holds any value at all.
TSettings missingValues(bool fileHoldsValues) {
    TSettings settings;
    if (fileHoldsValues) {
        settings.FontName.clear();
    }
    return settings;
}

TSettings loadFrom(const std::string& path) {
    TSettings settings;
    settings.FontName = "not loaded";
    TQtSettingsBackend backend(QString::fromStdString(path));
    LoadSettings(settings, backend);
    return settings;
}

TEST(DamagedSettings, AFolderWhereTheFileShouldBeGivesTheDefaultsAndSurvivesTheSave) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    std::filesystem::create_directory(path);
    EXPECT_EQ(valuesOf(loadFrom(path)), valuesOf(TSettings()));

    TSettings changed;
    changed.FormLeft = 99;
    TQtSettingsBackend backend(QString::fromStdString(path));
    SaveSettings(changed, backend);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(DamagedSettings, BinaryJunkGivesTheDefaults) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    TByteBuilder junk;
    for (std::uint32_t i = 0, x = 12345; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        junk.U8(static_cast<std::uint8_t>(x >> 16));
    }
    WriteAll(path, junk.Data);
    const auto values = valuesOf(loadFrom(path));
    EXPECT_TRUE(values == valuesOf(missingValues(false)) || values == valuesOf(missingValues(true)))
        << ::testing::PrintToString(values);
}

TEST(DamagedSettings, JunkAroundGoodLinesKeepsWhatCanBeRead) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    WriteAll(path, TByteBuilder()
                       .Text("[General]\n")
                       .Fill(40, 0xFF)
                       .Text("\nFONT_SIZE=13\n")
                       .Fill(3, 0x00)
                       .Text("\x01\x02garbage\n")
                       .Text("RECENT_FILE_2=/palettes/c.pal\n")
                       .Text("FORM_WIDTH=wide\n")
                       .Data);
    const TSettings loaded = loadFrom(path);
    TSettings expected = missingValues(true);
    expected.FontSize = 13;
    expected.RecentFiles[2] = "/palettes/c.pal";
    EXPECT_EQ(valuesOf(loaded), valuesOf(expected));
}

TEST(DamagedSettings, TruncatedFileKeepsEveryValueBeforeTheCut) {
    TTempDir dir;
    const std::string good = kGoodSettings;
    const std::vector<std::string> full = valuesOf(loadFrom([&] {
        const std::string path = dir.File("full.ini");
        WriteAll(path, TBytes(good.begin(), good.end()));
        return path;
    }()));
    const std::vector<std::string> defaults = valuesOf(missingValues(false));
    const std::vector<std::string> missing = valuesOf(missingValues(true));
    ASSERT_EQ(full[0], "11");
    ASSERT_EQ(full[17], "/palettes/e.bm");

    // Cut the file at every byte: each value whose line is whole is read, each value whose line
    // is gone reads as missing; the value whose line was cut may be either or a part of it.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        // A fresh name each time: QSettings remembers files by name.
        const std::string path = dir.File("cut" + std::to_string(cut) + ".ini");
        WriteAll(path, TBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        const std::vector<std::string> values = valuesOf(loadFrom(path));
        std::size_t lineStart = good.find('\n') + 1;  // after [General]
        for (std::size_t v = 0; v < full.size(); ++v) {
            const std::size_t lineEnd = good.find('\n', lineStart);
            if (lineEnd < cut) {
                EXPECT_EQ(values[v], full[v]) << "cut at " << cut << ", value " << v;
            } else if (lineStart >= cut) {
                EXPECT_TRUE(values[v] == defaults[v] || values[v] == missing[v])
                    << "cut at " << cut << ", value " << v << ": " << values[v];
            }
            lineStart = lineEnd + 1;
        }
        std::filesystem::remove(path);
    }
}

// QSettings turns "@Variant(...)" values into objects; a bitmap, a byte array or a point stored
// where a number or a text belongs reads as missing, and the values around it still read.
TEST(DamagedSettings, SerializedObjectsReadAsMissing) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    const std::string text =
        "[General]\n"
        "FORM_LEFT=@Variant(\\0\\0\\0I)\n"
        "FORM_TOP=17\n"
        "FONT_NAME=@Variant(\\0\\0\\0I)\n"
        "FONT_SIZE=@Point(1 2)\n"
        "LAST_OPEN_FONT=@ByteArray(/fonts)\n"
        "RECENT_FILE_0=/fonts/a.sft\n";
    WriteAll(path, TBytes(text.begin(), text.end()));
    TSettings expected = missingValues(true);
    expected.FormTop = 17;
    expected.FontName = TSettings().FontName;
    expected.RecentFiles[0] = "/fonts/a.sft";
    const auto values = valuesOf(loadFrom(path));
    const auto wanted = valuesOf(expected);
    for (std::size_t v = 0; v < values.size(); ++v) {
        if (v != 9) {  // LAST_OPEN_FONT: a byte array may read as its text or as missing
            EXPECT_EQ(values[v], wanted[v]) << "value " << v;
        }
    }
    EXPECT_TRUE(values[9] == "/fonts" || values[9].empty()) << values[9];
}

// ---------------------------------------------------------------------------------------------
// A PaintShop file reads as its text does (found by fuzzing: an LF that began a line right after
// a CR LF line end was taken for part of that line end when read from a file).

std::string conversionErrorOf(const std::function<void(TPalette&)>& load, TPalette& palette) {
    try {
        load(palette);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "loaded";
}

TEST(PaintShopFile, ALineThatBeginsWithLFReadsAsItsText) {
    TTempDir dir;
    for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{255}}) {
        std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
        for (std::size_t i = 0; i < 256; ++i) {
            text += (i == at ? "\n" : "") + std::to_string(i) + " 1 2\r\n";
        }
        const std::string path = dir.File("lf.pal");
        WriteAll(path, TBytes(text.begin(), text.end()));
        const std::string expected = "'\n" + std::to_string(at) + "' is not a valid integer value";
        TPalette fromText = rampPalette();
        TPalette fromFile = rampPalette();
        EXPECT_EQ(conversionErrorOf([&](TPalette& p) { (void)ParsePaintShopPalette(text, "lf.pal", p); }, fromText),
                  expected);
        EXPECT_EQ(conversionErrorOf([&](TPalette& p) { (void)LoadPALPalette(path, p); }, fromFile), expected);
        EXPECT_EQ(fromFile, rampPalette());
    }
}

// ---------------------------------------------------------------------------------------------
// Palette paths that are no regular file, as a recent-files entry may hold them.

struct TNotAFileCase {
    const char* Name;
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
         ::mkfifo(dir.File("pipe" + ext).c_str(), 0600);
         return dir.File("pipe" + ext);
     }},
    {"LinkToDevZero",
     [](const TTempDir& dir, const std::string& ext) {
         std::filesystem::create_symlink("/dev/zero", dir.Path() / ("zero" + ext));
         return dir.File("zero" + ext);
     }},
    {"LinkToDevNull",
     [](const TTempDir& dir, const std::string& ext) {
         std::filesystem::create_symlink("/dev/null", dir.Path() / ("null" + ext));
         return dir.File("null" + ext);
     }},
};

class PaletteNotAFileTest : public ::testing::TestWithParam<TNotAFileCase> {};

TEST_P(PaletteNotAFileTest, EveryKindSaysCannotOpenAndReturns) {
    TTempDir dir;
    for (const std::string ext : {".cmp", ".bm", ".sft", ".pal"}) {
        const std::string path = GetParam().Make(dir, ext);
        const std::string name = path.substr(path.rfind('/') + 1);
        int result = -1;
        // 0: "Cannot open " + name and the palette untouched; 1: another outcome.
        const bool returned = testing::CallReturns(
            [&] {
                TPalette palette = rampPalette();
                try {
                    (void)LoadPaletteFile(path, palette);
                } catch (const ECannotOpen& e) {
                    return std::string(e.what()) == "Cannot open " + name && palette == rampPalette() ? 0 : 1;
                } catch (const EKerravelError&) {
                    return 1;
                }
                return 1;
            },
            30, &result);
        EXPECT_TRUE(returned) << "blocked on " << name;
        EXPECT_EQ(result, 0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PaletteNotAFileTest, ::testing::ValuesIn(kNotAFile),
                         [](const ::testing::TestParamInfo<TNotAFileCase>& info) {
                             return std::string(info.param.Name);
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
    font.AddCharTable(0, 65535);
    font.BMHeader.SetBitsPerPixel(c.BitsPerPixel);
    font.Images.Add(std::make_unique<TBMImage>(strip(30000, 300, c.BitsPerPixel == 16 ? 2 : 1)));

    const auto preview = BuildPreview(&font, rampPalette());
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->BitsPerPixel, c.BitsPerPixel);
    EXPECT_EQ(preview->Width, 30000);
    EXPECT_EQ(preview->Height, 300);

    ExportBitmap(*preview, dir.File("huge.bmp"));
    const TBytes exported = testing::ReadLargeFile(dir.File("huge.bmp"));
    EXPECT_EQ(exported.size(), c.ExportedSize);
    // The first stored row is the bottom one: its first pixel is the image's last row's first.
    const std::size_t rowsAt = c.BitsPerPixel == 8 ? 1078 : 66;
    const std::size_t bottomRow = static_cast<std::size_t>(299) * 30000 * (c.BitsPerPixel == 16 ? 2 : 1);
    EXPECT_EQ(exported[rowsAt], font.Images.Get(0).Pixels[bottomRow]);
}

INSTANTIATE_TEST_SUITE_P(Depths, HugePreviewTest,
                         ::testing::Values(THugeCase{"EightBit", 8, 1078u + 30000u * 300u},
                                           THugeCase{"SixteenBit", 16, 66u + 60000u * 300u}),
                         [](const ::testing::TestParamInfo<THugeCase>& info) {
                             return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace kerravel
