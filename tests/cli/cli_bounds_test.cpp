// Hostile files small on disk that announce huge sizes: each command ends with its answer or a
// clear refusal, its work bounded by what the file holds. The tool runs with its address space
// and processor time limited, so that one that allocates or loops on the announced sizes is
// stopped (a guard, not a measurement of speed).

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "cli_test_support.h"

namespace kerravel {
namespace {

using testing::Q;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TCliSandbox;
using testing::WriteAll;

#if defined(__SANITIZE_ADDRESS__)
#define KERRAVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KERRAVEL_ASAN 1
#endif
#endif

// A trivial command needs under 96 MiB of address space (Qt, its plugins and fonts mapped); the
// guard gives 64 MiB more. AddressSanitizer reserves terabytes up front, so there only the
// processor time is limited.
#ifdef KERRAVEL_ASAN
constexpr std::uint64_t kAddressSpace = 0;
#else
constexpr std::uint64_t kAddressSpace = std::uint64_t{160} << 20;
#endif
constexpr std::uint64_t kCpuSeconds = 5;

// Code 65 in a cell at `offset`, `width` wide, over a strip of 4 x 3 pixels at 8 bits.
TBytes oneCharFont(std::int32_t offset, std::int32_t width, std::uint8_t seed = 1) {
    return TByteBuilder().SFTHeader(1).Table(65, 65, {offset, width}).BMHeader(0, 1, 8).I32(4).I32(3).Pattern(12, seed).Data;
}

// Code 65 in an empty cell of a strip with no columns and a million rows.
TBytes tallFont() { return TByteBuilder().SFTHeader(1).Table(65, 65, {0, 0}).BMHeader(0, 1, 8).I32(0).I32(1000000).Data; }

TEST(CliBounds, TheGuardLeavesRoomForAnOrdinaryCommand) {
    TCliSandbox box;
    box.SetLimits(kAddressSpace, kCpuSeconds);
    WriteAll(box.Work("a.sft"), oneCharFont(0, 4));
    const auto result = box.Run({"diff", "a.sft", "a.sft"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_NE(result.Out.find("The fonts are the same."), std::string::npos) << result.Out;
}

TEST(CliBounds, HostileFontsAreComparedImportedAndExtendedWithinBounds) {
    TCliSandbox box;
    box.SetLimits(kAddressSpace, kCpuSeconds);
    constexpr std::int32_t kWidest = 2147483647;
    WriteAll(box.Work("wide.sft"), oneCharFont(0, kWidest));
    WriteAll(box.Work("wide2.sft"), oneCharFont(0, kWidest, 7));
    WriteAll(box.Work("narrow.sft"), oneCharFont(1, 2));
    WriteAll(box.Work("beyond.sft"), oneCharFont(-kWidest, kWidest));
    WriteAll(box.Work("tall.sft"), tallFont());
    // 91 KB on disk, 5600 x 5600 pixels when decoded.
    QImage huge(5600, 5600, QImage::Format_Indexed8);
    huge.setColorCount(1);
    huge.setColor(0, qRgb(0, 0, 0));
    huge.fill(0);
    ASSERT_TRUE(huge.save(Q(box.Work("huge.png"))));
    huge = QImage();
    ASSERT_LT(std::filesystem::file_size(box.Work("huge.png")), 200000u);

    struct Case {
        QStringList Arguments;
        int Exit;
        std::string Out;  // a part of standard output
        std::string Err;
    };
    const Case cases[] = {
        // Only the 4 x 3 pixels the strip holds of the cell are compared.
        {{"diff", "wide.sft", "narrow.sft"}, 1, "65 A: width 2147483647 -> 2, 12 pixels differ, ink 12 -> 6\n", ""},
        {{"diff", "wide.sft", "wide2.sft"}, 1, "65 A: width 2147483647, 12 pixels differ, ink 12\n", ""},
        // A cell that lies wholly left of the strip holds only background.
        {{"diff", "wide.sft", "beyond.sft"}, 1, "65 A: width 2147483647, 12 pixels differ, ink 12 -> 0\n", ""},
        {{"diff", "wide.sft", "wide.sft"}, 0, "The fonts are the same.\n", ""},
        {{"import", "wide.sft", "huge.png", "-o", "out.sft"}, 1, "",
         "The image is 5600 x 5600 pixels; the glyph strip of this font is 4 x 3\n"},
        {{"add-chars", "tall.sft", "--empty", "100", "--codes", "66", "-o", "out.sft"}, 1, "",
         "The glyph strip of this font would be too large (100 x 1000000 pixels; a strip holds at most 67108864 "
         "bytes of pixels)\n"},
        {{"add-chars", "tall.sft", "--empty", "8", "--codes", "66", "-o", "out.sft"}, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const auto result = box.Run(c.Arguments);
        EXPECT_EQ(result.ExitCode, c.Exit) << result.Err;
        EXPECT_NE(result.Out.find(c.Out), std::string::npos) << result.Out;
        EXPECT_EQ(result.Err, c.Err);
    }
    // The strip that was made: 8 columns more, each row of them empty.
    const auto made = TSFTFile::CreateFromFile(box.Work("out.sft"));
    EXPECT_EQ(made->Images.Get(0).Width, 8);
    EXPECT_EQ(made->Images.Get(0).Height, 1000000);
}

// A recipe whose metric edits widen every cell of a font drawn from a template to the widest a
// cell may be: refused with the strip's size before the strip is made, and no font written.
TEST(CliBounds, ARecipeWideningEveryCellPastTheLimitIsRefused) {
    TCliSandbox box;
    const auto made = box.Run({"new", "5", "--font-file", QStringLiteral(KERRAVEL_TEST_FONT), "--size", "12", "-o",
                               "drawn.sft", "--save-recipe", "set.json"});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    const auto info = box.Run({"info", "--json", "drawn.sft"});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    const QJsonObject font = QJsonDocument::fromJson(QByteArray::fromStdString(info.Out)).object();
    const int height = font["images"].toArray()[0].toObject()["height"].toInt();
    ASSERT_GT(height, 0);
    QJsonArray metrics;
    QJsonArray seen;
    for (const QJsonValue table : font["tables"].toArray()) {
        for (const QJsonValue entry : table.toObject()["chars"].toArray()) {
            const QJsonObject cell = entry.toObject();
            if (seen.contains(cell["code"])) {
                continue;
            }
            seen.append(cell["code"]);
            metrics.append(QJsonObject{{"code", cell["code"]},
                                       {"cell", QJsonArray{cell["width"], height}},
                                       {"width", 65535},
                                       {"shift", 0}});
        }
    }
    ASSERT_GT(metrics.size(), 100);
    QFile file(Q(box.Work("set.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject recipe = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray fonts = recipe["fonts"].toArray();
    QJsonObject first = fonts[0].toObject();
    first["metrics"] = metrics;
    first["output"] = "wide.sft";
    fonts[0] = first;
    recipe["fonts"] = fonts;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(recipe).toJson());
    file.close();

    box.SetLimits(kAddressSpace, kCpuSeconds);
    const auto built = box.Run({"build", "set.json"});
    EXPECT_EQ(built.ExitCode, 1);
    const std::string refusal = "The glyph strip of this font would be too large (" +
                                std::to_string(std::int64_t{65535} * metrics.size()) + " x " + std::to_string(height) +
                                " pixels; a strip holds at most 67108864 bytes of pixels)";
    EXPECT_NE(built.Err.find(refusal), std::string::npos) << built.Err;
    EXPECT_FALSE(std::filesystem::exists(box.Work("wide.sft")));
}

}  // namespace
}  // namespace kerravel
