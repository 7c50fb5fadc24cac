// What every text renderer promises the strip built on it, checked on each: the fake, the Qt renderer
// and the FreeType renderer in each of its modes. What only one of them does is tested beside it
// (text_renderer_qt_test.cpp, text_renderer_ft_test.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ft_test_fonts.h"
#include "kerravel_cp1252.h"
#include "kerravel_fake_renderer.h"
#include "kerravel_render.h"
#include "kerravel_templates.h"
#include "qt_test_fonts.h"
#include "render_fixtures.h"
#include "text_renderer_ft.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

// Each kind says how to make its renderer and how to ask it for a face: the Qt renderer knows faces
// by the family Qt loaded, the FreeType one by file, the fake by any name.
struct TFakeKind {
    static std::string Name() { return "Fake"; }
    static std::unique_ptr<TTextRenderer> Make() { return std::make_unique<testing::TFakeTextRenderer>(); }
    static TChosenFont Font(std::int32_t size, bool bold = false, bool italic = false) {
        return TChosenFont{"Fake Sans", size, bold, italic};
    }
};

struct TQtKind {
    static std::string Name() { return "Qt"; }
    static std::unique_ptr<TTextRenderer> Make() { return std::make_unique<TQtTextRenderer>(); }
    static TChosenFont Font(std::int32_t size, bool bold = false, bool italic = false) {
        // The static local loads the font on the first call and keeps the family for later ones.
        // An empty family, with no file set either, is what SetUp catches.
        static const std::string family = LoadTestFont("DejaVuSans.ttf");
        return TChosenFont{family, size, bold, italic};
    }
};

// The mode is a template parameter, so each mode is a type of its own that a gtest type list can
// hold beside the other renderers.
template <TFreeTypeMode Mode>
struct TFreeTypeKind {
    static std::string Name() { return std::string("FreeType") + FreeTypeModeName(Mode); }
    static std::unique_ptr<TTextRenderer> Make() { return std::make_unique<TFreeTypeTextRenderer>(Mode); }
    static TChosenFont Font(std::int32_t size, bool bold = false, bool italic = false) {
        // The face comes from the file; the style flags are laid on top of it, so the kind answers
        // to the same three arguments as the others.
        TChosenFont font = TestFontFile(TestFontPath("DejaVuSans.ttf"), size);
        font.Bold = bold;
        font.Italic = italic;
        return font;
    }
};

// gtest asks this for the label of each type in a list. The index is ignored because the kinds'
// own names already differ, and a failure then reads as Qt or a FreeType mode and not as a number.
struct TKindName {
    template <typename Kind>
    static std::string GetName(int /*index*/) {
        return Kind::Name();
    }
};

using TEveryKind = ::testing::Types<TFakeKind, TQtKind, TFreeTypeKind<TFreeTypeMode::Mono>,
                                    TFreeTypeKind<TFreeTypeMode::Light>, TFreeTypeKind<TFreeTypeMode::Unhinted>,
                                    TFreeTypeKind<TFreeTypeMode::Supersampled>>;

template <typename Kind>
class RendererContract : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. A name or a file is enough: the fake
    // and Qt kinds fill the first, the FreeType kinds the second.
    void SetUp() override {
        ASSERT_FALSE(Kind::Font(12).Name.empty() && Kind::Font(12).File.empty())
            << "the DejaVu fonts (fonts-dejavu-core) are needed";
    }

    // Makes a new document and a new renderer on each call, so two calls share no renderer state.
    // It checks with EXPECT and not ASSERT because a fatal gtest assertion can only stand in a
    // function returning void.
    static std::unique_ptr<TSFTFile> render(std::int32_t templateIndex, const TChosenFont& font,
                                            std::int32_t selected = 255) {
        auto doc = fromTemplate(templateIndex);
        const auto renderer = Kind::Make();
        EXPECT_TRUE(RenderFont(doc.get(), *renderer, font, testPalette(), selected));
        return doc;
    }
};

// Each test body below runs once for each kind, which it sees as TypeParam. The fixture's members
// need this-> there, since the base class depends on the template argument.
TYPED_TEST_SUITE(RendererContract, TEveryKind, TKindName);

TYPED_TEST(RendererContract, SameInputsGiveTheSameBytes) {
    const auto first = this->render(5, TypeParam::Font(10, true));
    const auto second = this->render(5, TypeParam::Font(10, true));
    const auto a = allDefs(*first);
    const auto b = allDefs(*second);
    // Fatal, because the loop below indexes both lists by the length of the first.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->XOffset, b[i]->XOffset);
        EXPECT_EQ(a[i]->Width, b[i]->Width);
    }
    EXPECT_EQ(first->Images.Get(0).Width, second->Images.Get(0).Width);
    EXPECT_EQ(first->Images.Get(0).Height, second->Images.Get(0).Height);
    EXPECT_EQ(first->Images.Get(0).Pixels, second->Images.Get(0).Pixels);
}

// With 0 or 7 selected the pixels must be zero, yet the strip must still be as wide as the
// definitions add up to: the measuring must not depend on whether anything shows.
TYPED_TEST(RendererContract, BlackOrZeroGiveBlankPixelsWithWidths) {
    for (const std::int32_t selected : {0, 7}) {
        const auto doc = this->render(5, TypeParam::Font(12), selected);
        const TBMImageView image = doc->Images.Get(0);
        EXPECT_EQ(image.Width, widthSum(*doc));
        EXPECT_GT(image.Width, 0);
        for (const std::uint8_t b : image.Pixels) {
            // Fatal, so that a wrong strip reports its first bad pixel only and not one failure
            // for each byte.
            ASSERT_EQ(b, 0) << selected;
        }
    }
}

TYPED_TEST(RendererContract, EmptySkeletonHasTheLineHeightAndNoPixels) {
    // Index -1 gives a document whose strip is 0 pixels wide. Its height then can come only from
    // the font, and the digits drawn at the same size supply the value to compare with.
    const auto doc = this->render(-1, TypeParam::Font(12));
    const auto digits = this->render(0, TypeParam::Font(12));
    ASSERT_EQ(doc->Images.Count(), 1);
    EXPECT_EQ(doc->Images.Get(0).Width, 0);
    EXPECT_EQ(doc->Images.Get(0).Height, digits->Images.Get(0).Height);
    EXPECT_TRUE(doc->Images.Get(0).Pixels.empty());
}

TYPED_TEST(RendererContract, HugeSizeIsRefusedNotFatal) {
    // The sizes run from somewhat too large up to the largest 32-bit value, which overflows 32-bit
    // arithmetic as soon as it is scaled to pixels.
    for (const std::int32_t size : {6000, 20000, 200000, std::numeric_limits<std::int32_t>::max()}) {
        for (const std::int32_t index : {0, 5}) {
            auto doc = fromTemplate(index);
            const auto renderer = TypeParam::Make();
            EXPECT_THROW((void)RenderFont(doc.get(), *renderer, TypeParam::Font(size), testPalette(), 255),
                         EKerravelError)
                << size;
            // The refusal must come before the document is touched: a caller that catches the
            // error still has a document without a half-made image.
            EXPECT_EQ(doc->Images.Count(), 0) << size;
        }
    }
}

// Zero and negative sizes draw as one point, in a strip as consistent as any.
TYPED_TEST(RendererContract, ZeroOrNegativeSizeIsOnePoint) {
    const auto renderer = TypeParam::Make();
    // The one-point render is the reference for the sizes in the loop; size 1 is among them to
    // show that a repeat on the same renderer gives the same result.
    const TGlyphSet one = RenderGlyphs(*fromTemplate(5), *renderer, TypeParam::Font(1));
    EXPECT_GT(one.Height, 0);
    for (const std::int32_t size : {0, -7, 1}) {
        const TGlyphSet set = RenderGlyphs(*fromTemplate(5), *renderer, TypeParam::Font(size));
        EXPECT_EQ(set.Height, one.Height) << size;
        ASSERT_EQ(set.Glyphs.size(), one.Glyphs.size());
        for (std::size_t i = 0; i < set.Glyphs.size(); ++i) {
            EXPECT_EQ(set.Glyphs[i].Width, one.Glyphs[i].Width) << size << " code " << int{set.Glyphs[i].Code};
        }
        const auto doc = this->render(5, TypeParam::Font(size));
        const TBMImageView image = doc->Images.Get(0);
        EXPECT_EQ(image.Width, widthSum(*doc));
        EXPECT_GT(image.Height, 0);
        // One byte for each pixel and no padding at the row ends.
        EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    }
}

// Guards whatever a surface keeps between calls: the widths may not depend on what was measured
// before, nor on the order.
TYPED_TEST(RendererContract, OneSurfaceMeasuresLikeAFreshOneForEachCharacter) {
    const auto renderer = TypeParam::Make();
    auto shared = renderer->CreateSurface(TypeParam::Font(13, false, true));
    std::vector<std::int32_t> widths;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end. The 224 widths are stored from code 32 on, so 'M', code 77, is at index 45.
    for (int code = 32; code < 256; ++code) {
        widths.push_back(shared->TextWidth(std::u32string(1, Cp1252ToUnicode(static_cast<std::uint8_t>(code)))));
    }
    // Again on the same surface, backwards, and on a fresh surface per character.
    for (int code = 255; code >= 32; --code) {
        const std::u32string one(1, Cp1252ToUnicode(static_cast<std::uint8_t>(code)));
        const std::int32_t expected = widths[static_cast<std::size_t>(code - 32)];
        EXPECT_EQ(shared->TextWidth(one), expected) << code;
        EXPECT_EQ(renderer->CreateSurface(TypeParam::Font(13, false, true))->TextWidth(one), expected) << code;
    }
    // Without this a renderer that measured everything as 0 would pass the comparisons above.
    EXPECT_GT(widths['M' - 32], 0);
}

TYPED_TEST(RendererContract, LineHeightDoesNotDependOnTheText) {
    const auto renderer = TypeParam::Make();
    auto surface = renderer->CreateSurface(TypeParam::Font(12));
    // The second text has descenders and an accented capital, the first neither, so equal heights
    // mean the height is taken from the font and not from the glyphs.
    EXPECT_EQ(surface->TextHeight(U"A"), surface->TextHeight(U"gjpqy\u00C0"));
    EXPECT_GT(surface->TextHeight(U""), 0);
}

// The renderers that draw real faces: the face index picks one of a collection's faces.
template <typename Kind>
class FaceFileContract : public ::testing::Test {};

using TRealKinds = ::testing::Types<TQtKind, TFreeTypeKind<TFreeTypeMode::Mono>, TFreeTypeKind<TFreeTypeMode::Light>,
                                    TFreeTypeKind<TFreeTypeMode::Unhinted>, TFreeTypeKind<TFreeTypeMode::Supersampled>>;
TYPED_TEST_SUITE(FaceFileContract, TRealKinds, TKindName);

TYPED_TEST(FaceFileContract, AFaceIndexPicksTheFaceOfACollection) {
    const auto renderer = TypeParam::Make();
    auto render = [&renderer](std::int32_t index) {
        // Both requests carry the name of the first face. When the second comes back as the Mono
        // face, only the file and the face index can have led there.
        TChosenFont chosen{"WenQuanYi Micro Hei", 12};
        chosen.File = kTestCollectionFile;
        chosen.FaceIndex = index;
        return RenderGlyphs(*fromTemplate(5), *renderer, chosen);
    };
    const TGlyphSet proportional = render(0);
    const TGlyphSet monospaced = render(1);
    EXPECT_EQ(proportional.Faces, std::vector<std::string>{"WenQuanYi Micro Hei"});
    EXPECT_EQ(monospaced.Faces, std::vector<std::string>{"WenQuanYi Micro Hei Mono"});
    std::vector<std::int32_t> wide;
    std::vector<std::int32_t> fixed;
    // The first 95 glyphs of this template are codes 32 to 126 in order, hence the index of a
    // character is its code less 32: 'i' is at 73 and 'm' at 77.
    for (std::size_t i = 0; i < 95; ++i) {
        wide.push_back(proportional.Glyphs[i].Width);
        fixed.push_back(monospaced.Glyphs[i].Width);
    }
    EXPECT_LT(wide['i' - 32], wide['m' - 32]);
    EXPECT_EQ(fixed['i' - 32], fixed['m' - 32]);
    // Printable ASCII: one advance for all in the monospaced face, many in the other.
    EXPECT_EQ(std::set<std::int32_t>(fixed.begin(), fixed.end()).size(), 1u);
    // More than four different widths, so that a face with just a few odd advances does not count
    // as proportional.
    EXPECT_GT(std::set<std::int32_t>(wide.begin(), wide.end()).size(), 4u);
}

}  // namespace
}  // namespace kerravel
