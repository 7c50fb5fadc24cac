// The FreeType renderer in a program that has no Qt at all: no application object, no Qt library
// loaded, as the command-line tool will use it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ft_test_fonts.h"
#include "kerravel_render.h"
#include "kerravel_templates.h"
#include "render_fixtures.h"
#include "text_renderer_ft.h"

namespace kerravel {
namespace {

std::string mappedQtLibrary() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libQt") != std::string::npos) {
            return line;
        }
    }
    return {};
}

TEST(FreeTypeWithoutQt, RendersByNameAndByFileInEveryMode) {
    for (const TFreeTypeMode mode : kFreeTypeModes) {
        for (const TChosenFont& font :
             {TChosenFont{"DejaVu Sans", 12, true, false}, TestFontFile(TestFontPath("DejaVuSans.ttf"), 12)}) {
            SCOPED_TRACE(std::string(FreeTypeModeName(mode)) + " " + font.Name + " " + font.File);
            auto document = fromTemplate(5);
            TFreeTypeTextRenderer renderer(mode);
            ASSERT_TRUE(RenderFont(document.get(), renderer, font, testPalette(), 255));
            const TBMImageView strip = document->Images.Get(0);
            EXPECT_EQ(strip.Width, widthSum(*document));
            EXPECT_GT(strip.Height, 0);
            EXPECT_GT(std::count(strip.Pixels.begin(), strip.Pixels.end(), 255), 1000);
        }
    }
    EXPECT_EQ(mappedQtLibrary(), "");
}

}  // namespace
}  // namespace kerravel
