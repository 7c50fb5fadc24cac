// kerravel-cli new: a template rendered in a font file, with the settings store pointed at the
// test's own folder.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

#include <QSettings>

#include "cli_test_support.h"
#include "lec_files.h"

namespace kerravel {
namespace {

using testing::Q;
using testing::ReadAll;
using testing::TBytes;
using testing::TCliSandbox;
using testing::WriteAll;

// Runs the `new` and `sizes` commands in a sandbox and judges them by exit status, standard
// output, standard error and the font left in the work folder. Helpers make a font and load it
// back, and checkRendered verifies its layout while it measures the strip. Many expectations
// compare two renders with each other, such as bold against regular or a stored size against a
// given one, instead of fixed pictures. The tests rely on fonts installed on the machine, named by
// family or by absolute path, and several expected messages hold for those faces alone.
const QString kFont = QStringLiteral(KERRAVEL_TEST_FONT);

// What checkRendered measured. The zeros stay for Width, Height and Inked when the font has no
// single strip, since the function then returns early.
struct TStripFacts {
    std::int32_t Defs = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::size_t Inked = 0;  // pixels of the glyph colour
};

// Every character has a width and sits right after the one before it; the strip is as wide as all
// of them and holds only the glyph colour and 0.
TStripFacts checkRendered(const TSFTFile& font, std::uint8_t color) {
    TStripFacts facts;
    // Runs on across the tables without a reset, because they share one strip: if the first
    // table's widths add up to 40, the next table's first character must have offset 40.
    std::int32_t x = 0;
    for (std::int32_t t = 0; t < font.Tables.Count(); ++t) {
        const TSFTCharTable& table = font.Tables.Get(t);
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const TSFTCharDef& def = table.Defs.Get(i);
            EXPECT_GT(def.Width, 0) << "code " << table.FirstChar + i;
            EXPECT_EQ(def.XOffset, x) << "code " << table.FirstChar + i;
            x += def.Width;
            ++facts.Defs;
        }
    }
    EXPECT_EQ(font.BMHeader.NumImages(), 1);
    EXPECT_EQ(font.BMHeader.BitsPerPixel(), 8);
    // GoogleTest's ASSERT macros need a function that returns void, so the failure is added by
    // hand and the facts gathered so far are returned before the strip is touched.
    if (font.Images.Count() != 1) {
        ADD_FAILURE() << "no glyph strip";
        return facts;
    }
    const TBMImageView strip = font.Images.Get(0);
    facts.Width = strip.Width;
    facts.Height = strip.Height;
    // By now x is the sum of all the widths, so the strip may have neither a gap nor spare columns
    // at its end.
    EXPECT_EQ(strip.Width, x);
    EXPECT_GT(strip.Height, 0);
    for (std::uint8_t pixel : strip.Pixels) {
        // Fits one-colour glyphs only: a ramp, an outline or a shadow would fail the check against
        // 0 below. A colour of 0 would count the background as ink, so callers pass 7 or 255.
        if (pixel == color) {
            ++facts.Inked;
        } else {
            EXPECT_EQ(pixel, 0);
        }
    }
    EXPECT_GT(facts.Inked, 0u);
    return facts;
}

// With Output empty, WrittenAs is the name the tool derives from the template. Params holds the
// three header parameters in order. Tables also decides the first character the test expects.
struct TNewCase {
    const char* Name;
    QString Template;
    QStringList Output;      // the -o option, or none
    std::string WrittenAs;   // the file that appears in the work folder
    std::int32_t Tables;
    std::int32_t Defs;
    std::int32_t Params[3];
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// TNewCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const TNewCase& c, std::ostream* os) { *os << c.Name; }

class CliNewTest : public ::testing::TestWithParam<TNewCase> {};

TEST_P(CliNewTest, RendersTheTemplateInTheFontFile) {
    const TNewCase& c = GetParam();
    TCliSandbox box;
    // The settings path points into the sandbox at a file nobody has created, so if the tool wrote
    // its store, the listing of the work folder below would show a second entry.
    const auto result = box.Run(QStringList{"new", c.Template, "--font-file", kFont, "--size", "10", "--settings",
                                            Q(box.Work("kerravel.ini"))}
                                << c.Output);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    // Only the font; the settings store is read, never written.
    EXPECT_EQ(box.WorkEntries(), std::vector<std::string>{c.WrittenAs});

    const auto font = TSFTFile::CreateFromFile(box.Work(c.WrittenAs));
    EXPECT_EQ(font->Header.Magic(), "SFNT");
    EXPECT_EQ(font->Header.HeaderParam1(), c.Params[0]);
    EXPECT_EQ(font->Header.HeaderParam2(), c.Params[1]);
    EXPECT_EQ(font->Header.HeaderParam3(), c.Params[2]);
    EXPECT_EQ(font->Header.NumTables(), c.Tables);
    ASSERT_EQ(font->Tables.Count(), c.Tables);
    // A single table starts at code 48, the digit 0, and its 11 definitions run to code 58. The
    // text templates start at 32, the space, and spread 138 definitions over 14 tables.
    EXPECT_EQ(font->Tables.Get(0).FirstChar, c.Tables == 1 ? 48 : 32);
    EXPECT_EQ(font->BMHeader.PaletteIncluded(), 0);
    EXPECT_EQ(checkRendered(*font, 255).Defs, c.Defs);
}

// Templates are picked by index or by file name. The last row shows that case does not matter in
// the name and that the file is still written in lower case.
INSTANTIATE_TEST_SUITE_P(
    Templates, CliNewTest,
    ::testing::Values(TNewCase{"DigitsByIndex", "0", {}, "amonums.sft", 1, 11, {1, 2, 0}},
                      TNewCase{"DigitsByName", "armornum.sft", {"-o", "a.sft"}, "a.sft", 1, 11, {0, 0, 0}},
                      TNewCase{"TextByName", "msgfont.sft", {"-o", "text.sft"}, "text.sft", 14, 138, {0, 3, 32}},
                      TNewCase{"TextByIndex", "13", {}, "creditlarge.sft", 14, 138, {3, 6, 32}},
                      TNewCase{"NameInCapitals", "MSGFONT.SFT", {}, "msgfont.sft", 14, 138, {0, 3, 32}}),
    [](const ::testing::TestParamInfo<TNewCase>& row) { return std::string(row.param.Name); });

// Makes template 4 in the test font at whatever size the options or the settings give. The output
// name is fixed, so a second call in the same sandbox replaces the file; tests that hold two fonts
// rely on the first being loaded already.
std::unique_ptr<TSFTFile> makeFont(const TCliSandbox& box, QStringList extra) {
    const auto result = box.Run(QStringList{"new", "4", "--font-file", kFont, "-o", "out.sft"} << extra);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    return TSFTFile::CreateFromFile(box.Work("out.sft"));
}

TEST(CliNew, SizeComesFromTheSettingsStoreUnlessGiven) {
    TCliSandbox box;
    const std::string ini = box.Work("store.ini");
    {
        // The block closes before the file is read, because QSettings writes its pending values to
        // disk at the latest in its destructor.
        QSettings store(Q(ini), QSettings::IniFormat);
        store.setValue("FONT_NAME", "DejaVu Sans Mono");
        store.setValue("FONT_SIZE", 24);
    }
    // Kept to show at the end that two runs of the tool left the store byte for byte as it was.
    const TBytes stored = ReadAll(ini);
    const auto fromStore = makeFont(box, {"--settings", Q(ini)});
    const auto given = makeFont(box, {"--settings", Q(ini), "--size", "8"});
    const TStripFacts large = checkRendered(*fromStore, 255);
    const TStripFacts small = checkRendered(*given, 255);
    // 24 points against 8 is a factor of 3; asking for more than 2 leaves room for rounding to
    // whole pixels. Had --size not overruled the store, both strips would be the same size.
    EXPECT_GT(large.Height, 2 * small.Height);
    EXPECT_GT(large.Width, 2 * small.Width);
    EXPECT_EQ(ReadAll(ini), stored);
}

// QSettings makes objects of stored "@Variant(...)" values; a bitmap among them must not abort.
TEST(CliNew, StoreHoldingASerializedBitmapStillRenders) {
    TCliSandbox box;
    const std::string ini = box.Work("store.ini");
    // The doubled backslashes put real escape sequences into the file, which QSettings decodes as
    // it reads. The text is written directly, since setValue would need an actual bitmap to store.
    const std::string text = "[General]\nFONT_NAME=@Variant(\\0\\0\\0I)\nFONT_SIZE=24\n";
    WriteAll(ini, TBytes(text.begin(), text.end()));
    const auto fromStore = makeFont(box, {"--settings", Q(ini)});
    const auto given = makeFont(box, {"--size", "24"});
    // The size beside the unreadable name must still count: both strips are drawn at 24 points,
    // one told by the store and the other by the option.
    EXPECT_EQ(checkRendered(*fromStore, 255).Height, checkRendered(*given, 255).Height);
}

TEST(CliNew, FirstRunDrawsAtEightPoints) {
    TCliSandbox box;
    // A store that does not exist stands for the first run. Its pixels must equal those of an
    // explicit --size 8, so the default is pinned by the picture and not just by a height.
    const auto firstRun = makeFont(box, {"--settings", Q(box.Work("missing.ini"))});
    const auto eight = makeFont(box, {"--size", "8"});
    EXPECT_EQ(firstRun->Images.Get(0).Pixels, eight->Images.Get(0).Pixels);
    EXPECT_EQ(checkRendered(*firstRun, 255).Width, checkRendered(*eight, 255).Width);
}

// Without --settings the tool reads the user's own store, here the sandbox's configuration folder.
TEST(CliNew, WithoutSettingsOptionReadsTheUsersStore) {
    TCliSandbox box;
    const std::string store = box.Home(".config/Orvanta/Kerravel.conf");
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    {
        // On Linux the native QSettings format is INI text too, so a .conf file written as
        // IniFormat is one the tool can read as its own store. If the path did not match the one
        // the tool uses, the size would fall back to 8 and the height check would fail.
        QSettings settings(Q(store), QSettings::IniFormat);
        settings.setValue("FONT_SIZE", 30);
    }
    const TBytes stored = ReadAll(store);
    const auto fromStore = makeFont(box, {});
    const auto eight = makeFont(box, {"--size", "8"});
    // 30 points against 8 is a factor of 3.75, so more than 3 is asked for.
    EXPECT_GT(checkRendered(*fromStore, 255).Height, 3 * checkRendered(*eight, 255).Height);
    EXPECT_EQ(ReadAll(store), stored);
}

TEST(CliNew, ColourPaletteAndIncludedPalette) {
    TCliSandbox box;
    std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
    // The same 256 colours are built twice, as bytes to compare with and as the text of a palette
    // file for the tool to read.
    TPalette colours{};
    for (int i = 0; i < 256; ++i) {
        const auto at = 3 * static_cast<std::size_t>(i);
        colours[at] = static_cast<std::uint8_t>(i);
        colours[at + 1] = static_cast<std::uint8_t>(255 - i);
        // The cast wraps just as the % 256 in the text does: entry 100 gives 300, which is 44 in
        // both.
        colours[at + 2] = static_cast<std::uint8_t>(i * 3);
        text += std::to_string(i) + " " + std::to_string(255 - i) + " " + std::to_string((i * 3) % 256) + "\r\n";
    }
    WriteAll(box.Work("colours.pal"), TBytes(text.begin(), text.end()));

    // A palette without --include-palette must not end up in the font; the header then says 0, and
    // 2 when it is embedded.
    const auto plain = makeFont(box, {"--size", "9", "--color", "7", "--palette", "colours.pal"});
    checkRendered(*plain, 7);
    EXPECT_EQ(plain->BMHeader.PaletteIncluded(), 0);

    const auto included =
        makeFont(box, {"--size", "9", "--color", "7", "--palette", "colours.pal", "--include-palette"});
    checkRendered(*included, 7);
    EXPECT_EQ(included->BMHeader.PaletteIncluded(), 2);
    EXPECT_EQ(included->Palette, colours);
    // Embedding the palette may change the header and the palette, but not one pixel.
    EXPECT_EQ(included->Images.Get(0).Pixels, plain->Images.Get(0).Pixels);

    const auto builtIn = makeFont(box, {"--size", "9", "--include-palette"});
    checkRendered(*builtIn, 255);
    EXPECT_EQ(builtIn->BMHeader.PaletteIncluded(), 2);
    // With no palette file named, the embedded one must be neither the file from the runs before
    // nor a block of zeros.
    EXPECT_NE(builtIn->Palette, colours);
    EXPECT_NE(builtIn->Palette, TPalette{});
}

// Differs from makeFont in leaving the face to the caller and fixing the size at 16 points, so
// that ink counts of different faces can be compared. It writes out.sft as well, so each call
// replaces the font of the one before.
std::unique_ptr<TSFTFile> makeFontWith(const TCliSandbox& box, QStringList options) {
    const auto result = box.Run(QStringList{"new", "4", "-o", "out.sft", "--size", "16"} << options);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    return TSFTFile::CreateFromFile(box.Work("out.sft"));
}

// --bold asks the family for its bold face; a font file is drawn in its own face, whatever --bold says.
TEST(CliNew, BoldComesFromTheFamilyOrTheFile) {
    TCliSandbox box;
    const QString dejavu = "/usr/share/fonts/truetype/dejavu/";
    // The number of inked pixels stands for the weight of the face. Each measurement passes
    // through checkRendered, so emboldened glyphs must also keep the table and the strip in
    // agreement.
    const auto inked = [&box](QStringList options) { return checkRendered(*makeFontWith(box, options), 255).Inked; };
    const std::size_t family = inked({"--font", "DejaVu Sans"});
    EXPECT_GT(inked({"--font", "DejaVu Sans", "--bold"}), family);
    const std::size_t file = inked({"--font-file", dejavu + "DejaVuSans.ttf"});
    // The family's regular face and its file are the same outlines, so the counts must match
    // exactly and either can serve as the baseline.
    EXPECT_EQ(file, family);
    EXPECT_GT(inked({"--font-file", dejavu + "DejaVuSans-Bold.ttf"}), file);
    // A file without the style is emboldened, as Qt emboldens a family without a bold face.
    EXPECT_GT(inked({"--font-file", dejavu + "DejaVuSans.ttf", "--bold"}), file);
    // A face that is bold already must not be emboldened a second time.
    EXPECT_EQ(inked({"--font-file", dejavu + "DejaVuSans-Bold.ttf", "--bold"}),
              inked({"--font-file", dejavu + "DejaVuSans-Bold.ttf"}));
}

// Qt's own notes (here about the missing runtime folder) stay out of the tool's messages.
TEST(CliNew, StandardErrorHoldsOnlyTheToolsMessage) {
    TCliSandbox box;
    box.SetEnvironment("XDG_RUNTIME_DIR", QString());
    // The folder named in -o does not exist, so the options are accepted and the run fails on
    // saving. That is exit status 1; a command line that is refused gives 2.
    const auto result = box.Run({"new", "5", "--font-file", kFont, "--size", "8", "-o", "missing/font.sft"});
    EXPECT_EQ(result.ExitCode, 1);
    // Compared whole, so any extra line from Qt fails the test. The message names the file without
    // its folder.
    EXPECT_EQ(result.Err, "Cannot save font.sft: No such file or directory\n");
    EXPECT_TRUE(box.WorkEntries().empty());
}

// The window's, the command line's and the recipes' largest size is one.
TEST(CliNew, FontTooLargeToDrawFailsAndWritesNothing) {
    TCliSandbox box;
    for (const char* mode : {"qt", "mono"}) {
        // One past the largest size of 500. Both modes must refuse it in the same words.
        const auto result = box.Run({"new", "5", "--font-file", kFont, "--size", "501", "--render", mode});
        EXPECT_EQ(result.ExitCode, 2) << mode;
        EXPECT_EQ(result.Err, "The size must be a whole number of points from 1 to 500, not '501'\n"
                              "Try 'kerravel-cli new --help'.\n")
            << mode;
        EXPECT_TRUE(box.WorkEntries().empty());
    }
}

TEST(CliNew, ExplicitPlatformIsKept) {
    TCliSandbox box;
    // Qt takes its platform plugin from this variable, so the run starts with a choice already
    // made and has to draw an ordinary font under it.
    box.SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    const auto font = makeFont(box, {"--size", "8", "--settings", Q(box.Work("none.ini"))});
    checkRendered(*font, 255);
}

}  // namespace
// What the render reports decides what the tool writes: a table of command lines, the exit status,
// whether the font is written, and a piece of what standard error says.
struct TReportCase {
    const char* Name;
    QStringList Options;
    int ExitCode;
    // Tested as whether the work folder has any entry, so options in these rows must not make the
    // tool leave other files there.
    bool Written;
    const char* ErrorPart;  // empty: nothing on standard error
};

// The unnamed namespace has closed above, so this function and the types around it have external
// linkage: their names must not clash with those of other sources linked into the same test
// program.
void PrintTo(const TReportCase& c, std::ostream* os) { *os << c.Name; }

class CliNewReportTest : public ::testing::TestWithParam<TReportCase> {};

TEST_P(CliNewReportTest, ExitStatusFileAndMessages) {
    const TReportCase& c = GetParam();
    TCliSandbox box;
    const auto result = box.Run(QStringList{"new", "5", "-o", "out.sft", "--size", "12"} << c.Options);
    EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
    EXPECT_EQ(!box.WorkEntries().empty(), c.Written) << result.Err;
    // Searching for an empty string succeeds in any text, so a row that expects silence needs its
    // own comparison.
    if (std::string(c.ErrorPart).empty()) {
        EXPECT_EQ(result.Err, "");
    } else {
        EXPECT_NE(result.Err.find(c.ErrorPart), std::string::npos) << result.Err;
    }
}

// A face of icons that lacks the characters of a text template, which makes it a sure source of
// the missing-glyph warning.
const QString kIcons = QStringLiteral("/usr/share/fonts/opentype/font-awesome/FontAwesome.otf");
const QString kFontDir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

// Several rows come in pairs: a warning with status 0 and a written font turns into status 1 and
// no font once --strict is added. Rows about synthesized styles carry --fit-cells, so that cut-off
// ink does not add a warning of its own and the strict failure comes from the style. The
// collection rows show that faces are counted from 0: face 1 exists and face 2 does not.
INSTANTIATE_TEST_SUITE_P(
    Reports, CliNewReportTest,
    ::testing::Values(
        // DejaVu Sans's j hooks left of its cell, the dots of í, î and ï reach out of theirs.
        TReportCase{"OverhangsAreCutAndSaid", {"--font", "DejaVu Sans"}, 0, true,
                    "Warning: Ink cut off at the cell of 4 characters: 106 j, 237 \xC3\xAD"},
        TReportCase{"CellsThatFitTheInkAreClean", {"--font", "DejaVu Sans", "--fit-cells"}, 0, true, ""},
        TReportCase{"OverhangsFailWhenStrict", {"--font", "DejaVu Sans", "--strict"}, 1, false, "--strict"},
        TReportCase{"FaceNotInstalledFails",
                    {"--font", "No Such Face"},
                    1,
                    false,
                    "Font 'No Such Face' is not installed; the nearest is '"},
        TReportCase{"SubstituteAccepted",
                    {"--font", "No Such Face", "--substitute"},
                    0,
                    true,
                    "Warning: Font 'No Such Face' is not installed; drawn in '"},
        TReportCase{"SubstituteStillFailsWhenStrict",
                    {"--font", "No Such Face", "--substitute", "--strict"},
                    1,
                    false,
                    "--strict"},
        TReportCase{"FontAndFontFile", {"--font", "DejaVu Sans", "--font-file", kFont}, 2, false,
                    "--font and --font-file cannot be used together"},
        TReportCase{"MissingCharactersWarn", {"--font-file", kIcons}, 0, true, "has no glyph for "},
        TReportCase{"SecondFaceOfACollection",
                    {"--font-file", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "--face", "1", "--json"}, 0,
                    true, ""},
        TReportCase{"NoSuchFace", {"--font-file", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "--face", "2"}, 1,
                    false, "wqy-microhei.ttc holds no face 2"},
        TReportCase{"FaceWithoutAFile", {"--font", "DejaVu Sans", "--face", "1"}, 2, false,
                    "--face picks a face of the file --font-file names"},
        TReportCase{"MissingCharactersFailWhenStrict", {"--font-file", kIcons, "--strict"}, 1, false,
                    "has no glyph for "},
        TReportCase{"InvisibleColourWarns", {"--font", "DejaVu Sans", "--color", "0"}, 0, true,
                    "Warning: The glyphs are drawn in colour 0"},
        TReportCase{"InvisibleColourFailsWhenStrict", {"--font", "DejaVu Sans", "--color", "0", "--strict"}, 1,
                    false, "cannot be seen"},
        // DejaVu Sans.ttf is the regular face: a bold or italic of it is made, and said.
        TReportCase{"SynthesizedBoldWarns", {"--font-file", kFontDir + "DejaVuSans.ttf", "--bold", "--fit-cells"}, 0,
                    true, "Warning: DejaVu Sans has no bold style of its own: drawn as synthesized bold"},
        TReportCase{"SynthesizedItalicFailsWhenStrict",
                    {"--font-file", kFontDir + "DejaVuSans.ttf", "--italic", "--fit-cells", "--strict"}, 1, false,
                    "drawn as synthesized italic"},
        TReportCase{"SynthesizedInEveryMode",
                    {"--font", "DejaVu Math TeX Gyre", "--bold", "--fit-cells", "--render", "light", "--strict"}, 1,
                    false, "drawn as synthesized bold"},
        TReportCase{"OwnStyleIsClean",
                    {"--font-file", kFontDir + "DejaVuSans-Bold.ttf", "--bold", "--fit-cells", "--strict"}, 0, true,
                    ""}),
    [](const ::testing::TestParamInfo<TReportCase>& row) { return std::string(row.param.Name); });

TEST(CliNew, JsonTellsWhatTheRenderReports) {
    TCliSandbox box;
    const auto result = box.Run({"new", "5", "-o", "out.sft", "--size", "12", "--font-file", kIcons, "--json"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out));
    ASSERT_TRUE(json.isObject()) << result.Out;
    const QJsonObject report = json.object();
    EXPECT_EQ(report.value("file").toString(), "out.sft");
    EXPECT_EQ(report.value("faceDrawn").toString(), "FontAwesome");
    // The default of true makes a report without this key fail instead of passing as false. The
    // same is done wherever false is expected.
    EXPECT_FALSE(report.value("substituted").toBool(true));
    EXPECT_GT(report.value("missing").toArray().size(), 100);
    // The missing characters are a warning on standard error, and so in the JSON too.
    ASSERT_EQ(report.value("warnings").toArray().size(), 1);
    // Built from the JSON and compared with the whole of standard error, so a second line there
    // would fail as well.
    EXPECT_EQ("Warning: " + report.value("warnings").toArray().at(0).toString().toStdString() + "\n", result.Err);
    // Icons only: nothing of the text template is drawn, and the strip is background alone.
    EXPECT_EQ(report.value("indices").toArray(), (QJsonArray{0}));
}

// The lines standard error gives as warnings, without their "Warning: ".
std::vector<std::string> printedWarnings(const std::string& err) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < err.size()) {
        // Without a final newline, find returns npos and the minimum turns that into the end of
        // the text. The start then moves one past the end, and the loop stops.
        const std::size_t end = std::min(err.find('\n', start), err.size());
        const std::string line = err.substr(start, end - start);
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. The 9 below is the length of the prefix, its space included. Lines that
        // begin otherwise, such as notes, are skipped.
        if (line.rfind("Warning: ", 0) == 0) {
            lines.push_back(line.substr(9));
        }
        start = end + 1;
    }
    return lines;
}

// Keeps the order of the report. Text that is not a JSON object gives an empty list and no
// failure, so a caller that expects warnings has to check that some are there.
std::vector<std::string> jsonWarnings(const std::string& out) {
    std::vector<std::string> lines;
    // The loop owns the array, which toArray returns by value, so it does not matter that the
    // document and the object are temporaries.
    for (const QJsonValue& line : QJsonDocument::fromJson(QByteArray::fromStdString(out)).object().value("warnings").toArray()) {
        lines.push_back(line.toString().toStdString());
    }
    return lines;
}

TEST(CliNew, TheJsonWarningsAreTheLinesPrinted) {
    struct Case {
        const char* Name;
        QStringList Options;
        const char* Part;  // of one of the lines
    };
    // The row with missing glyphs and an invisible colour is there to produce more than one
    // warning, so that the order of the two lists is compared too.
    const Case cases[] = {
        {"substitute", {"--font", "No Such Face", "--substitute"}, "Font 'No Such Face' is not installed; drawn in '"},
        {"clipped", {"--font", "DejaVu Sans"}, "Ink cut off at the cell of "},
        {"missing and invisible", {"--font-file", kIcons, "--color", "0"}, "The glyphs are drawn in colour 0"},
        {"no font, a store that cannot be read", {"--settings", "/proc/self/no-such.ini"}, "Font '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCliSandbox box;
        const auto result = box.Run(QStringList{"new", "5", "-o", "out.sft", "--size", "8", "--json"} << c.Options);
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        const std::vector<std::string> printed = printedWarnings(result.Err);
        EXPECT_EQ(jsonWarnings(result.Out), printed) << result.Err;
        // Two empty lists would also be equal. Looking for the expected part proves that the
        // warning meant by the row was really given.
        EXPECT_TRUE(std::any_of(printed.begin(), printed.end(),
                                [&c](const std::string& line) { return line.find(c.Part) != std::string::npos; }))
            << result.Err;
    }
}

TEST(CliNew, TheFaceDrawnNamesItsStyle) {
    struct Case {
        QStringList Options;
        const char* Face;
    };
    // The family calls its slanted style Oblique, and the report must use the face's own word
    // although the option is --italic. The mono row asks the same of a mode drawn through
    // FreeType.
    const Case cases[] = {
        {{"--font", "DejaVu Sans"}, "DejaVu Sans"},
        {{"--font", "DejaVu Sans", "--bold"}, "DejaVu Sans Bold"},
        {{"--font", "DejaVu Sans", "--bold", "--italic"}, "DejaVu Sans Bold Oblique"},
        {{"--font", "DejaVu Sans", "--bold", "--render", "mono"}, "DejaVu Sans Bold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options.join(' ').toStdString());
        TCliSandbox box;
        const auto result = box.Run(QStringList{"new", "5", "-o", "out.sft", "--size", "8", "--json"} << c.Options);
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).object();
        EXPECT_EQ(report.value("faceDrawn").toString().toStdString(), c.Face);
        EXPECT_FALSE(report.value("substituted").toBool(true));
    }
}

// Without --font or --font-file the settings' face draws; where it is not installed, the nearest
// face does, said as a warning. A face asked for by name still fails without --substitute.
TEST(CliNew, TheChosenFontThatIsNotInstalledIsDrawnInTheNearestFace) {
    // StoredFace is what the settings say and Options what the command line says. The third row
    // sets both, to show that the name asked for wins and that its failure is not softened by an
    // installed stored face.
    struct Case {
        const char* Name;
        const char* StoredFace;  // none: the default
        QStringList Options;
        int ExitCode;
        const char* Part;
    };
    const Case cases[] = {
        {"the default face", nullptr, {}, 0, "Warning: Font 'MS Sans Serif' is not installed; drawn in '"},
        {"a stored face", "No Such Face", {}, 0, "Warning: Font 'No Such Face' is not installed; drawn in '"},
        {"asked for by name", "DejaVu Sans", {"--font", "No Such Face"}, 1,
         "Font 'No Such Face' is not installed; the nearest is '"},
        {"strict", nullptr, {"--strict"}, 1, "--strict"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCliSandbox box;
        // No store at all holds the defaults; a store without the name would read it as empty.
        const std::string ini = box.Work("store.ini");
        if (c.StoredFace != nullptr) {
            QSettings store(Q(ini), QSettings::IniFormat);
            store.setValue("FONT_NAME", c.StoredFace);
        }
        const auto result = box.Run(QStringList{"new", "5", "-o", "out.sft", "--settings", Q(ini), "--size", "10",
                                                "--json"}
                                    << c.Options);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
        EXPECT_NE(result.Err.find(c.Part), std::string::npos) << result.Err;
        if (c.ExitCode != 0) {
            // Looks for the font by name, because the work folder may hold store.ini and so need
            // not be empty after a failure.
            EXPECT_FALSE(std::filesystem::exists(box.Work("out.sft")));
            continue;
        }
        const auto font = TSFTFile::CreateFromFile(box.Work("out.sft"));
        EXPECT_GT(checkRendered(*font, 255).Inked, 0u);
        const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).object();
        // No default of true here: a missing key reads as false and fails, which is right where a
        // substitute is expected.
        EXPECT_TRUE(report.value("substituted").toBool());
        EXPECT_EQ(jsonWarnings(result.Out), printedWarnings(result.Err));
    }
}

// Qt draws the family's face of that name, not the file's: FreeType draws the file's face then, by
// the default mode's rule, and the report says so without calling it a difference from the request.
TEST(CliNew, JsonNotesAFaceQtCannotDrawExactly) {
    TCliSandbox box;
    const QString italic = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf";
    // --strict is part of the point: the run must still succeed, which shows that a note does not
    // count as a warning. --fit-cells keeps cut-off ink from raising a real one.
    const auto result = box.Run({"new", "5", "-o", "out.sft", "--size", "12", "--font-file", italic, "--fit-cells",
                                 "--strict", "--json"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "Note: Qt cannot draw Nimbus Sans Italic exactly: drawn through FreeType, every covered "
                          "pixel ink\n");
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).object();
    EXPECT_EQ(report.value("faceDrawn").toString(), "Nimbus Sans Italic");
    EXPECT_FALSE(report.value("substituted").toBool(true));
    EXPECT_TRUE(report.value("warnings").toArray().isEmpty());
    EXPECT_EQ(report.value("notes").toArray(),
              QJsonArray{"Qt cannot draw Nimbus Sans Italic exactly: drawn through FreeType, every covered pixel ink"});
    // The regular face of the same family is drawn for comparison. Had the tool fallen back to it,
    // the pixels would be equal in spite of the right name in the report.
    const auto regular = box.Run({"new", "5", "-o", "regular.sft", "--size", "12", "--font-file",
                                  "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "--json"});
    ASSERT_EQ(regular.ExitCode, 0) << regular.Err;
    EXPECT_NE(TSFTFile::CreateFromFile(box.Work("out.sft"))->Images.Get(0).Pixels,
              TSFTFile::CreateFromFile(box.Work("regular.sft"))->Images.Get(0).Pixels);
}

// The accents of DejaVu Sans's capitals reach above its ascent at 8 points: rows are added for them
// unless the strip is to keep the line's height.
TEST(CliNew, RowsAreAddedForInkUnlessTheMetricHeightIsKept) {
    TCliSandbox box;
    // Returns the strip's height together with the JSON report of the same run, so that the
    // reported rows can be checked against the rows really there.
    auto height = [&box](QStringList options) {
        const auto result =
            box.Run(QStringList{"new", "5", "-o", "out.sft", "--size", "8", "--font", "DejaVu Sans", "--json"} << options);
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
        const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).object();
        return std::make_pair(TSFTFile::CreateFromFile(box.Work("out.sft"))->Images.Get(0).Height, report);
    };
    const auto [whole, wholeReport] = height({});
    const auto [metric, metricReport] = height({"--metric-height"});
    EXPECT_GT(wholeReport.value("rowsAbove").toInt(), 0);
    // The added rows must account for the whole difference: a line height of 12 with 2 rows above
    // and 1 below has to give a strip of 15.
    EXPECT_EQ(whole, metric + wholeReport.value("rowsAbove").toInt() + wholeReport.value("rowsBelow").toInt());
    // The default of -1 tells a missing key from a reported 0.
    EXPECT_EQ(metricReport.value("rowsAbove").toInt(-1), 0);
    EXPECT_FALSE(metricReport.value("clipped").toArray().isEmpty()) << "the cut accents are reported";
}

// The ink options reach the strip: only the asked indices appear, and cells grown by the effects
// keep table and strip in agreement.
TEST(CliNew, InkOptionsGiveTheirIndicesAndGrowTheCells) {
    TCliSandbox box;
    struct TInkCase {
        QStringList Options;
        std::set<std::uint8_t> Indices;
        std::int32_t Grow;  // columns added to each cell
    };
    // The plain row must stay first, since its widths are the base for the others. An outline
    // widens a cell by 2 columns. With a shadow 2 to the right as well the growth is 3 and not 4,
    // so the two effects share columns.
    const TInkCase cases[] = {
        {{}, {0, 255}, 0},
        {{"--outline", "7"}, {0, 255, 7}, 2},
        {{"--outline", "7:8", "--shadow", "5:2,2"}, {0, 255, 7, 5}, 3},
        // Unsmoothed glyphs cover a pixel fully or not at all: full ink is the ramp's last index.
        {{"--ramp", "200-203"}, {0, 203}, 0},
    };
    std::vector<std::int32_t> plainWidths;
    for (const TInkCase& c : cases) {
        const auto font = makeFontWith(box, QStringList{"--font", "DejaVu Sans", "--fit-cells"} << c.Options);
        std::set<std::uint8_t> seen(font->Images.Get(0).Pixels.begin(), font->Images.Get(0).Pixels.end());
        // Sets are compared whole: an index that should appear and does not fails just as a stray
        // one does.
        EXPECT_EQ(seen, c.Indices) << c.Options.join(' ').toStdString();
        std::int32_t x = 0;
        std::vector<std::int32_t> widths;
        for (const TSFTCharDef& def : font->Tables.Get(0).Defs) {
            EXPECT_EQ(def.XOffset, x);
            x += def.Width;
            widths.push_back(def.Width);
        }
        // The loop above walks table 0 alone, and its widths must fill the strip, so this check
        // needs a template that keeps its characters in one table, as template 4 does.
        EXPECT_EQ(x, font->Images.Get(0).Width);
        if (plainWidths.empty()) {
            plainWidths = widths;
        }
        for (std::size_t i = 0; i < widths.size(); ++i) {
            EXPECT_EQ(widths[i], plainWidths[i] + c.Grow) << i;
        }
    }
    // A shadow with no offset at all is refused as a wrong command line, with status 2.
    const auto bad = box.Run({"new", "4", "--font", "DejaVu Sans", "--shadow", "5:0,0"});
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_NE(bad.Err.find("The shadow must be"), std::string::npos) << bad.Err;
}

// Each rendering mode draws the same cells; smoothed coverage spreads over the ramp, unsmoothed
// ink takes only its last index.
TEST(CliNew, EveryRenderingModeLaysOutTheSameCellsAndFillsTheRamp) {
    TCliSandbox box;
    struct TModeCase {
        const char* Mode;
        bool Smoothed;
    };
    std::vector<std::int32_t> monoWidths;
    // mono has to come first, because its widths are what the later FreeType modes are compared
    // with. qt is held to the ramp checks but not to those widths.
    for (const TModeCase& c : {TModeCase{"mono", false}, TModeCase{"light", true}, TModeCase{"unhinted", true},
                               TModeCase{"supersampled", true}, TModeCase{"qt", false}}) {
        const auto font = makeFontWith(box, {"--font", "DejaVu Sans", "--render", c.Mode, "--ramp", "200-207"});
        const TBMPixels pixels = font->Images.Get(0).Pixels;
        std::set<std::uint8_t> seen(pixels.begin(), pixels.end());
        for (const std::uint8_t index : seen) {
            EXPECT_TRUE(index == 0 || (index >= 200 && index <= 207)) << c.Mode << " " << int{index};
        }
        EXPECT_TRUE(seen.count(207)) << c.Mode;
        // Unsmoothed ink gives two values, 0 and 207. Smoothed ink must show at least four, that
        // is, the background and three or more steps of the ramp.
        EXPECT_EQ(seen.size() > 3, c.Smoothed) << c.Mode;
        std::vector<std::int32_t> widths;
        for (const TSFTCharDef& def : font->Tables.Get(0).Defs) {
            widths.push_back(def.Width);
        }
        if (monoWidths.empty()) {
            monoWidths = widths;
        }
        if (std::string(c.Mode) != "qt") {
            EXPECT_EQ(widths, monoWidths) << c.Mode << ": every FreeType mode lays the cells out alike";
        }
    }
    const auto bad = box.Run({"new", "4", "--font", "DejaVu Sans", "--render", "smooth"});
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_NE(bad.Err.find("The rendering mode must be qt, mono, light, unhinted or supersampled, not 'smooth'"),
              std::string::npos)
        << bad.Err;
}

// A font made in a FreeType mode with its face and size given needs no Qt at all: the tool makes it
// without loading Qt's libraries, and it is the very font the whole tool makes, in any code page.
TEST(CliNew, FreeTypeModesNeedNoQtAndMakeTheSameFont) {
    TCliSandbox box;
    const QString file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const QStringList job = {"new", "5", "--font-file", file, "--size", "12", "--render", "light", "--outline", "3"};
    // Makes the glibc loader report the libraries it looks for on standard error, which is how the
    // test sees whether Qt was loaded. The messages are therefore searched for and never compared
    // whole.
    box.SetEnvironment("LD_DEBUG", "libs");
    std::vector<std::uint8_t> western;
    for (const QStringList& page : {QStringList{}, QStringList{"--codepage", "1251"}}) {
        const std::string name = page.isEmpty() ? "1252" : "1251";
        // The job is copied before anything is appended, so the second run and the next code page
        // start from the same options.
        const auto fast = box.Run(QStringList(job) << page << "-o" << "fast.sft");
        EXPECT_EQ(fast.ExitCode, 0) << name;
        EXPECT_EQ(fast.Err.find("libQt6"), std::string::npos) << name << ": Qt was loaded";
        // Without this check, a loader that reported nothing would pass as proof that Qt stayed
        // out.
        EXPECT_NE(fast.Err.find("libfreetype"), std::string::npos) << "the dynamic loader's report is missing";
        // --settings is only for the whole tool: the same font, made there.
        const auto whole = box.Run(QStringList(job) << page << "-o" << "whole.sft" << "--settings" << "none.ini");
        EXPECT_EQ(whole.ExitCode, 0) << name;
        EXPECT_NE(whole.Err.find("libQt6"), std::string::npos) << name << ": the whole tool was not the one that ran";
        const auto a = TSFTFile::CreateFromFile(box.Work("fast.sft"));
        const auto b = TSFTFile::CreateFromFile(box.Work("whole.sft"));
        EXPECT_TRUE(a->Images.Get(0).Pixels == b->Images.Get(0).Pixels) << name;
        EXPECT_EQ(a->Images.Get(0).Width, b->Images.Get(0).Width) << name;
        if (page.isEmpty()) {
            // The first pass has no --codepage and leaves its pixels here for the second, which
            // must differ from them. The order of the pages in the loop therefore matters.
            western.assign(a->Images.Get(0).Pixels.begin(), a->Images.Get(0).Pixels.end());
        } else {
            EXPECT_FALSE(a->Images.Get(0).Pixels == western) << "the front drew the Cyrillic page as Windows-1252";
        }
    }

    // What the front cannot read goes to the whole tool, which says what is wrong.
    const auto bad = box.Run({"new", "5", "--font-file", file, "--size", "0", "--render", "mono"});
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_NE(bad.Err.find("The size must be a whole number of points from 1 to 500, not '0'"), std::string::npos);
    EXPECT_NE(bad.Err.find("Try 'kerravel-cli new --help'."), std::string::npos) << bad.Err;
}

// sizes: a face's strikes, or the pixel sizes its outlines draw cleanly at, with the whole points.
TEST(CliSizes, StrikesOrCleanSizesAndWhatIsNotInstalled) {
    TCliSandbox box;
    struct TSizesCase {
        QString Font;
        int ExitCode;
        std::string Out;
        std::string Err;
    };
    // A font is given as a file or as a family name. The point sizes follow from 96 pixels to the
    // inch: 12 pixels times 72 / 96 is 9 points, while 14 pixels would be 10.5 and is left out
    // because it is not whole. A file that cannot be opened is the row that fails.
    const TSizesCase cases[] = {
        {"/usr/share/fonts/opentype/terminus/terminus-normal.otb", 0,
         "Terminus Medium: bitmaps only, at 12, 14, 16, 18, 20, 22, 24, 28, 32 pixels\nIn points: 9, 12, 15, 18, 21, 24\n",
         ""},
        {"/usr/share/fonts/opentype/unifont/unifont.otf", 0,
         "Unifont: outlines, drawn without partly covered pixels at 16, 32, 48, 64 pixels\nIn points: 12, 24, 36, 48\n", ""},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0,
         "DejaVu Sans: outlines; no size from 6 to 64 pixels draws without partly covered pixels\n", ""},
        {"DejaVu Sans Mono", 0,
         "DejaVu Sans Mono: outlines; no size from 6 to 64 pixels draws without partly covered pixels\n", ""},
        // Outlines with strikes of bitmaps embedded for the sizes outlines draw poorly at.
        {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0,
         "WenQuanYi Zen Hei: outlines; no size from 6 to 64 pixels draws without partly covered pixels\n", ""},
        {"WenQuanYi Zen Hei Sharp", 0,
         "WenQuanYi Zen Hei Sharp: outlines; no size from 6 to 64 pixels draws without partly covered pixels\n"
         "Bitmaps embedded beside the outlines, drawn in their place at those sizes by the qt and mono modes: "
         "12, 13, 14, 15, 16 pixels\nIn points: 9, 12\n",
         ""},
        {"gone.ttf", 1, "", "Cannot open gone.ttf\n"},
    };
    for (const TSizesCase& c : cases) {
        const auto result = box.Run({"sizes", c.Font});
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Font.toStdString();
        // The whole text is compared, so a change of wording or another release of one of these
        // fonts shows up here.
        EXPECT_EQ(result.Out, c.Out) << c.Font.toStdString();
        EXPECT_EQ(result.Err, c.Err) << c.Font.toStdString();
    }
    // Judged by the characters of another code page, which Unifont draws as cleanly.
    const auto cyrillic = box.Run({"sizes", "/usr/share/fonts/opentype/unifont/unifont.otf", "--codepage", "1251"});
    EXPECT_EQ(cyrillic.ExitCode, 0) << cyrillic.Err;
    EXPECT_EQ(cyrillic.Out,
              "Unifont: outlines, drawn without partly covered pixels at 16, 32, 48, 64 pixels\nIn points: 12, 24, 36, 48\n");
    const auto unknown = box.Run({"sizes", "/usr/share/fonts/opentype/unifont/unifont.otf", "--codepage", "1255"});
    EXPECT_EQ(unknown.ExitCode, 2);
    // Matches the start of the message only, so code pages may be added to the end of the list it
    // gives.
    EXPECT_EQ(unknown.Err.rfind("Unknown code page '1255'; use one of 1250, 1251", 0), 0u) << unknown.Err;
    const auto missing = box.Run({"sizes", "No Such Face"});
    // Unlike `new`, which fails when a face asked for by name is not installed, `sizes` treats the
    // question as answered: status 0, with the nearest face named on standard output.
    EXPECT_EQ(missing.ExitCode, 0);
    EXPECT_EQ(missing.Out.rfind("Font 'No Such Face' is not installed; the nearest is '", 0), 0u) << missing.Out;
}

}  // namespace kerravel
