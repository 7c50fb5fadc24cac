/*
 * Checks how a recipe, a JSON list of font jobs, is written, read back and refused. The round-trip
 * tests build jobs, turn them into text, search that text for members and compare the jobs read
 * from it. The refusal tests put a wrong piece into a small recipe and compare the whole error
 * message, which names the place of the member. Most of them go through ParseJson and
 * RecipeFromJson with a folder name, while the cases about files that exist and links between them
 * go through LoadRecipe in temporary folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kerravel_palette.h"
#include "kerravel_json_layout.h"
#include "kerravel_json_reader.h"
#include "kerravel_recipe.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::TTempDir;

// A path as this system writes it: the POSIX-style paths below with the native separator, and
// with a drive before a root on Windows, where a path without one is not absolute.
std::string native(const std::string& path) {
#ifdef _WIN32
    // On Windows "/a/b" becomes "C:\a\b", while "x.sft" gets no drive and stays relative. The
    // empty path is tested first, since front() may not be called on it.
    const std::string rooted = !path.empty() && path.front() == '/' ? "C:" + path : path;
    return std::filesystem::path(rooted).make_preferred().string();
#else
    return path;
#endif
}

// A job with every choice away from its default, its paths below the folder.
TFontJob fullJob(const std::string& folder) {
    TFontJob job;
    job.Request.TemplateIndex = 13;
    job.OutPath = native(folder + "/out/creditlarge.sft");
    job.Request.Font = TChosenFont{"Some Face", 14, true, true};
    job.Request.Font.File = native(folder + "/fonts/face.ttc");
    // A .ttc file holds several faces, so the index has to survive the round trip beside the
    // file's name.
    job.Request.Font.FaceIndex = 2;
    job.Request.SelectedColor = 17;
    job.Request.CodePage = 1251;
    job.Request.Mode = TRenderMode::Supersampled;
    job.PaletteSource = native(folder + "/game.cmp");
    job.Request.IncludePalette = true;
    job.Request.Options.MetricHeight = true;
    job.Request.Options.FitCells = true;
    job.Request.Options.DrawMissingBox = true;
    TInkStyle& ink = job.Request.Style;
    ink.Threshold = 90;
    ink.Ramp = true;
    // The ramp runs downwards, from 207 to 200, so code that put its two ends in order would be
    // caught.
    ink.RampFirst = 207;
    ink.RampLast = 200;
    ink.Outline = true;
    ink.Outline8 = true;
    ink.OutlineIndex = 3;
    ink.Shadow = true;
    ink.ShadowIndex = 4;
    // One offset is negative and the two differ in size, so a lost sign or a swapped pair shows up
    // in the comparison.
    ink.ShadowDx = -2;
    ink.ShadowDy = 3;
    job.AcceptSubstitute = true;
    job.Strict = true;
    return job;
}

// Compares member by member, so that a failure names the one that differs. Request.Palette is not
// among them; callers that care about it check it themselves. A member added to TFontJob needs a
// line here, or the round-trip test will not notice when it gets lost.
void expectSameJob(const TFontJob& a, const TFontJob& b) {
    EXPECT_EQ(a.Request.TemplateIndex, b.Request.TemplateIndex);
    EXPECT_EQ(a.OutPath, b.OutPath);
    EXPECT_EQ(a.Request.Font, b.Request.Font);
    EXPECT_EQ(a.Request.SelectedColor, b.Request.SelectedColor);
    EXPECT_EQ(a.Request.CodePage, b.Request.CodePage);
    EXPECT_EQ(a.Request.Mode, b.Request.Mode);
    EXPECT_EQ(a.PaletteSource, b.PaletteSource);
    EXPECT_EQ(a.Request.IncludePalette, b.Request.IncludePalette);
    EXPECT_EQ(a.Request.Options, b.Request.Options);
    EXPECT_EQ(a.Request.Style, b.Request.Style);
    EXPECT_EQ(a.AcceptSubstitute, b.AcceptSubstitute);
    EXPECT_EQ(a.Strict, b.Strict);
}

TEST(Recipe, SavedAndLoadedGivesTheSameJobsWithPathsBelowItsFolderRelative) {
    TTempDir dir;
    const std::string folder = dir.Path().string();
    TRecipe recipe;
    recipe.Fonts.push_back(fullJob(folder));
    TFontJob plain;
    plain.Request.TemplateIndex = 0;
    plain.OutPath = native("/elsewhere/amonums.sft");  // outside the folder: made beside the recipe
    plain.Request.Palette = DefaultPalette();
    recipe.Fonts.push_back(plain);
    const std::string path = dir.File("set.json");
    SaveRecipe(recipe, path);

    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"output\": \"out/creditlarge.sft\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"file\": \"fonts/face.ttc\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"palette\": \"game.cmp\""), std::string::npos) << text;
    // A path outside the recipe's folder is cut to its file name, since a recipe may not name an
    // output elsewhere.
    EXPECT_NE(text.find("\"output\": \"amonums.sft\""), std::string::npos) << text;
    // The template is set by index, 13, but written by its file name; reading takes either form.
    EXPECT_NE(text.find("\"template\": \"creditlarge.sft\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"codepage\": 1251"), std::string::npos) << text;

    // The face and the palette that fullJob names were never created here, so LoadRecipe has to
    // take their paths without opening the files.
    const TRecipe loaded = LoadRecipe(path);
    ASSERT_EQ(loaded.Fonts.size(), 2u);
    expectSameJob(loaded.Fonts[0], recipe.Fonts[0]);
    // The one difference expected after loading: "/elsewhere/amonums.sft" was written as
    // "amonums.sft", which resolves to the recipe's own folder.
    TFontJob beside = recipe.Fonts[1];
    beside.OutPath = dir.File("amonums.sft");
    expectSameJob(loaded.Fonts[1], beside);
    EXPECT_EQ(loaded.Fonts[1].Request.Palette, DefaultPalette());
    // Saved again, the file is the same to the byte.
    SaveRecipe(loaded, dir.File("again.json"));
    // Both recipes lie in the same folder, so their relative paths come out alike and the texts
    // can be compared whole.
    std::ifstream again(dir.File("again.json"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), text);
}

TEST(Recipe, AShortEntryTakesTheDefaults) {
    // The first entry gives nothing but its template, so the rest of it must be defaults. The
    // second mixes letter cases: "MED0.SFT" has to find template 8 and "Light" the mode Light.
    const TRecipe recipe = RecipeFromJson(
        ParseJson(R"({"format": "kerravel-recipe", "fonts": [{"template": 5}, {"template": "MED0.SFT", "output": "x/m.sft",
                   "render": "Light"}]})"),
        native("/games/set"));
    ASSERT_EQ(recipe.Fonts.size(), 2u);
    EXPECT_EQ(recipe.Fonts[1].Request.Mode, TRenderMode::Light);
    EXPECT_EQ(recipe.Fonts[1].Request.Style.Threshold, 128) << "a smoothed mode's own threshold";
    const TFontJob& first = recipe.Fonts[0];
    EXPECT_EQ(first.Request.TemplateIndex, 5);
    // Without an output member the font takes its template's file name, in the folder handed to
    // RecipeFromJson.
    EXPECT_EQ(first.OutPath, native("/games/set/msgfont.sft"));
    EXPECT_EQ(first.Request.Font, TChosenFont{});
    EXPECT_EQ(first.Request.SelectedColor, 255);
    EXPECT_EQ(first.Request.Palette, DefaultPalette());
    EXPECT_TRUE(first.PaletteSource.empty());
    EXPECT_EQ(first.Request.Style, TInkStyle{});
    EXPECT_EQ(first.Request.Options, TRenderOptions{});
    EXPECT_EQ(first.Request.CodePage, 1252);
    EXPECT_FALSE(first.AcceptSubstitute || first.Strict || first.Request.IncludePalette);
    EXPECT_EQ(recipe.Fonts[1].Request.TemplateIndex, 8);
    EXPECT_EQ(recipe.Fonts[1].OutPath, native("/games/set/x/m.sft"));
}

TEST(Recipe, TheCodePageIsWrittenByNumberOrNameAndOnlyWhenNotTheDefault) {
    struct Case {
        std::int32_t CodePage;
        const char* Written;  // null: no member at all
    };
    // Windows code pages are written as numbers, the two ISO ones by name: 28592 becomes
    // "iso8859-2". The default, 1252, leaves no member behind.
    const Case cases[] = {{1252, nullptr}, {1250, "\"codepage\": 1250"}, {28592, "\"codepage\": \"iso8859-2\""},
                          {28595, "\"codepage\": \"iso8859-5\""}};
    for (const Case& c : cases) {
        TFontJob job;
        job.Request.TemplateIndex = 5;
        job.OutPath = "/games/msgfont.sft";
        job.Request.CodePage = c.CodePage;
        const std::string text = WriteJson(RecipeToJson(TRecipe{{job}}, "/games"));
        if (c.Written == nullptr) {
            EXPECT_EQ(text.find("codepage"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(c.Written), std::string::npos) << text;
        }
        // Reading the text back must give the number it was made from. For 1252 this also shows
        // that a missing member is read as the default.
        EXPECT_EQ(RecipeFromJson(ParseJson(text), "/games").Fonts.at(0).Request.CodePage, c.CodePage) << text;
    }
    // Any spelling the command line takes reads too.
    for (const char* spelling : {R"("windows-1251")", R"("CP1251")", R"("1251")", "1251"}) {
        // The first three spellings bring their own quotes and arrive as JSON strings; the last
        // arrives as a bare number.
        const std::string json =
            std::string(R"({"format": "kerravel-recipe", "fonts": [{"template": 5, "codepage": )") + spelling + "}]}";
        EXPECT_EQ(RecipeFromJson(ParseJson(json), "").Fonts.at(0).Request.CodePage, 1251) << spelling;
    }
}

TEST(Recipe, AWrongMemberIsNamedWithItsPlace) {
    struct Case {
        const char* Json;
        const char* Message;
    };
    // Each row is a whole document, and the place in its message is a path from the top:
    // fonts[1].colour is a member of the second font. An offset of 0, 0 is wrong only as a pair,
    // so the message names dx although dy is zero as well. The code page rows try a number not in
    // the list, an unknown name, a fraction and a boolean, and get the same text for all four.
    const Case cases[] = {
        {R"([])", "the recipe: expected an object"},
        {R"({"fonts": []})", "format: expected \"kerravel-recipe\""},
        {R"({"format": "kerravel-recipe", "version": 2})",
         "version: this Kerravel reads recipes of version 1; the file is of version 2"},
        {R"({"format": "kerravel-recipe", "fonts": {}})", "fonts: expected a list of fonts"},
        {R"({"format": "kerravel-recipe", "fonts": [{}]})",
         "fonts[0].template: missing: a template's file name or index 0-14"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 15}]})",
         "fonts[0].template: expected a template's file name or index 0-14"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1}, {"template": 1, "colour": 3}]})",
         "fonts[1].colour: unknown member"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "color": 256}]})",
         "fonts[0].color: expected a palette index from 0 to 255"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "font": {"size": 12.5}}]})",
         "fonts[0].font.size: expected a whole number of points from 1 to 500"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "font": {"bold": 1}}]})",
         "fonts[0].font.bold: expected true or false"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "ink": {"outline": {"index": 2, "connected": 6}}}]})",
         "fonts[0].ink.outline.connected: expected 4 or 8"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "ink": {"shadow": {"index": 2, "dx": 0, "dy": 0}}}]})",
         "fonts[0].ink.shadow.dx: expected an offset other than 0, 0"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "palette": 7}]})",
         "fonts[0].palette: expected a string"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "codepage": 1255}]})",
         "fonts[0].codepage: expected a code page: 1250, 1251, 1252, 1253, 1254, 1257, iso8859-2, iso8859-5"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "codepage": "koi8-r"}]})",
         "fonts[0].codepage: expected a code page: 1250, 1251, 1252, 1253, 1254, 1257, iso8859-2, iso8859-5"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "codepage": 1251.5}]})",
         "fonts[0].codepage: expected a code page: 1250, 1251, 1252, 1253, 1254, 1257, iso8859-2, iso8859-5"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "codepage": true}]})",
         "fonts[0].codepage: expected a code page: 1250, 1251, 1252, 1253, 1254, 1257, iso8859-2, iso8859-5"},
        {R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "render": "smooth"}]})",
         "fonts[0].render: expected qt, mono, light, unhinted or supersampled"},
    };
    for (const Case& c : cases) {
        try {
            (void)RecipeFromJson(ParseJson(c.Json), "");
            // A row that reads without an error would otherwise count as passed, because the
            // comparison stands in the catch block.
            ADD_FAILURE() << "read: " << c.Json;
        } catch (const EKerravelError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message) << c.Json;
        }
    }
}

TEST(Recipe, AFileThatIsNoRecipeSaysSoWithItsName) {
    TTempDir dir;
    const std::string path = dir.File("broken.json");
    // The comma after 1 promises another member, but a brace follows, and both are on the fourth
    // line of the text, the one the message has to give.
    std::ofstream(path) << "{\n  \"format\": \"kerravel-recipe\",\n  \"fonts\": [\n    {\"template\": 1,}\n  ]\n}\n";
    try {
        (void)LoadRecipe(path);
        ADD_FAILURE() << "a broken recipe loaded";
    } catch (const EKerravelError& error) {
        EXPECT_EQ(std::string(error.what()), "broken.json, line 4: expected a member name in quotes");
    }
    // A file that cannot be opened has an exception type of its own, so callers can tell it from
    // one with wrong contents.
    EXPECT_THROW((void)LoadRecipe(dir.File("missing.json")), ECannotOpen);
}

TEST(Recipe, PathsResolveBelowTheFolderAndComeBackRelative) {
    struct Case {
        const char* Folder;
        const char* Written;
        const char* Used;
    };
    // The join is worked out on the text, as none of these folders need exist: "/a/b" and
    // "sub/../y.sft" give "/a/b/y.sft". A rooted path replaces the folder, and an empty folder
    // adds nothing. Here ".." and rooted paths are taken; for outputs they are refused by
    // RecipeFromJson, tested below.
    for (const Case& c : {Case{"/a/b", "x.sft", "/a/b/x.sft"}, Case{"/a/b", "sub/../y.sft", "/a/b/y.sft"},
                          Case{"/a/b", "/c/z.sft", "/c/z.sft"}, Case{"", "x.sft", "x.sft"}}) {
        // Only rooted paths go through native, since they need a drive on Windows. A relative one
        // keeps its "/", as a recipe has it.
        const std::string written = c.Written[0] == '/' ? native(c.Written) : std::string(c.Written);
        EXPECT_EQ(ResolveRecipePath(native(c.Folder), written), native(c.Used)) << c.Written;
    }
    // Written relative with "/" on every system, so that a set of fonts moves between them.
    EXPECT_EQ(RelativeRecipePath(native("/a/b"), native("/a/b/x.sft")), "x.sft");
    EXPECT_EQ(RelativeRecipePath(native("/a/b"), native("/a/b/s/x.sft")), "s/x.sft");
    // A file that is not below the folder keeps its full path; it is not turned into "../c/x.sft".
    EXPECT_EQ(RelativeRecipePath(native("/a/b"), native("/a/c/x.sft")), native("/a/c/x.sft"));
    EXPECT_EQ(RelativeRecipePath("", native("/a/c/x.sft")), native("/a/c/x.sft"));
}

// A recipe may come from anyone: what it writes is a plain name inside its folder.
TEST(Recipe, AnOutputOutsideTheFolderOrNotAPlainNameIsRefusedWithItsPlace) {
    struct Case {
        const char* Output;  // as the JSON text has it
        const char* Message;
    };
    const Case cases[] = {
        {R"("/root/.ssh/authorized_keys")", "fonts[1].output: expected a name inside the output folder, not an absolute path"},
        {R"("\\\\server\\share\\x.sft")", "fonts[1].output: expected a name inside the output folder, not an absolute path"},
        {R"("C:x.sft")", "fonts[1].output: expected a name inside the output folder, not an absolute path"},
        {R"("./e:/x.sft")", "fonts[1].output: expected a name inside the output folder, not an absolute path"},
        {R"("./\\x.sft")", "fonts[1].output: expected a name inside the output folder, not an absolute path"},
        {R"("../x.sft")", "fonts[1].output: expected a name inside the output folder, without '..'"},
        {R"("fonts/../../x.sft")", "fonts[1].output: expected a name inside the output folder, without '..'"},
        {R"("fonts\\..\\..\\x.sft")", "fonts[1].output: expected a name inside the output folder, without '..'"},
        {R"("fonts/..")", "fonts[1].output: expected a name inside the output folder, without '..'"},
        {R"("x.sft\u0000.txt")", "fonts[1].output: expected a file name without control characters"},
        {R"("x\u001b[2J.sft")", "fonts[1].output: expected a file name without control characters"},
        {R"("x\n.sft")", "fonts[1].output: expected a file name without control characters"},
        {R"("")", "fonts[1].output: expected a file name, not an empty text"},
        {R"("fonts/")", "fonts[1].output: expected a file's name, not a folder's"},
        {R"("fonts\\")", "fonts[1].output: expected a file's name, not a folder's"},
        {R"("fonts/.")", "fonts[1].output: expected a file's name, not a folder's"},
        {R"(".")", "fonts[1].output: expected a file's name, not a folder's"},
        {R"("./")", "fonts[1].output: expected a file's name, not a folder's"},
#ifdef _WIN32
        {R"("set.json:hidden")", "fonts[1].output: expected a file name without ':', which names a stream inside another "
                                 "file on Windows"},
        {R"("fonts/x.sft:$DATA")", "fonts[1].output: expected a file name without ':', which names a stream inside "
                                   "another file on Windows"},
#endif
    };
    for (const Case& c : cases) {
        // The wrong output is in the second font, behind a plain one that reads, so the messages
        // must count to fonts[1].
        const std::string json = std::string(R"({"format": "kerravel-recipe", "fonts": [{"template": 1}, {"template": 2, "output": )") +
                                 c.Output + "}]}";
        try {
            (void)RecipeFromJson(ParseJson(json), native("/games/set"));
            ADD_FAILURE() << "read: " << c.Output;
        } catch (const EKerravelError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message) << c.Output;
        }
    }
    // Read only, faces and palettes may lie anywhere; a zero would cut their names short.
    const TRecipe anywhere = RecipeFromJson(
        ParseJson(R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "output": "./fonts/a..b/x.sft",
                   "font": {"file": "../faces/f.ttf"}, "palette": "/games/game.cmp"}]})"),
        native("/games/set"));
    // The leading "./" is dropped, while "a..b" stays: two dots are refused only when they are a
    // whole folder name.
    EXPECT_EQ(anywhere.Fonts.at(0).OutPath, native("/games/set/fonts/a..b/x.sft"));
    // The same ".." that an output may not have is followed here, one folder up from /games/set.
    EXPECT_EQ(anywhere.Fonts.at(0).Request.Font.File, native("/games/faces/f.ttf"));
    // A name that merely begins with two dots is written as it is, and reads back.
    TFontJob dots;
    // Below /games/set this path is "..old/x.sft". A check that looked only at the first two
    // characters would take it for a way out, and the writer would then cut it to "x.sft".
    dots.Request.TemplateIndex = 1;
    dots.OutPath = native("/games/set/..old/x.sft");
    const std::string written = WriteJson(RecipeToJson(TRecipe{{dots}}, native("/games/set")));
    EXPECT_NE(written.find("\"output\": \"..old/x.sft\""), std::string::npos) << written;
    EXPECT_EQ(RecipeFromJson(ParseJson(written), native("/games/set")).Fonts.at(0).OutPath, dots.OutPath);
#ifndef _WIN32
    // Outside Windows a ':' is a letter of the name, which stays in the folder.
    const TRecipe colon = RecipeFromJson(
        ParseJson(R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "output": "v2:final.sft"}]})"),
        native("/games/set"));
    // "v2" has two characters, so it is no drive, unlike the C in "C:x.sft", which is refused on
    // this system too.
    EXPECT_EQ(colon.Fonts.at(0).OutPath, native("/games/set/v2:final.sft"));
#endif
    // A zero in the middle of a name and one at its end are both tried. Only the type of the
    // exception is checked, not its text.
    for (const char* member : {R"("font": {"file": "f.ttf\u0000.txt"})", R"("palette": "g.cmp\u0000")"}) {
        const std::string json = std::string(R"({"format": "kerravel-recipe", "fonts": [{"template": 1, )") + member + "}]}";
        EXPECT_THROW((void)RecipeFromJson(ParseJson(json), ""), EKerravelError) << member;
    }
    // A strange member name is shown escaped, never raw.
    try {
        (void)RecipeFromJson(ParseJson(R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "x\u001b[2J": 1}]})"), "");
        ADD_FAILURE() << "an unknown member was read";
    } catch (const EKerravelError& error) {
        EXPECT_EQ(std::string(error.what()), "fonts[0].\"x\\u001b[2J\": unknown member");
    }
}

#ifndef _WIN32
// Written out, the recipe's fonts could replace what the build reads, or each other, or go out
// through links a downloaded archive brought along: refused before anything is written.
TEST(Recipe, AnOutputOverAnInputOrAnotherOutputOrThroughALinkOutIsRefused) {
    TTempDir dir;
    // Where the links that lead out point to. It must still be empty when the cases have run.
    TTempDir outside;
    const std::string set = dir.File("set");
    std::filesystem::create_directories(set + "/fonts/inner");
    // These stand for the recipe itself, the face and palette it reads, and a font made earlier.
    for (const char* name : {"set.json", "face.ttf", "game.cmp", "fonts/old.sft"}) {
        std::ofstream(set + "/" + name) << name;
    }
    // Two names of one file, with nothing in either path to show it, so comparing paths is not
    // enough to find the clash.
    std::filesystem::create_hard_link(set + "/face.ttf", set + "/hard.sft");
    std::filesystem::create_directory_symlink(outside.Path(), set + "/out");
    // The target counts from the link's own folder, set/fonts, so "../.." is the folder that holds
    // set.
    std::filesystem::create_directory_symlink("../..", set + "/fonts/up");
    std::filesystem::create_symlink(outside.File("keys"), set + "/keys.sft");  // dangling, leading out
    // This link stays inside the set, so an output through it has to be allowed, as the last case
    // checks.
    std::filesystem::create_directory_symlink("inner", set + "/fonts/in");
    std::filesystem::create_symlink("old.sft", set + "/fonts/same.sft");
    std::filesystem::create_directory_symlink(outside.File("not/yet"), set + "/fonts/gone");  // dangling
    struct Case {
        const char* Fonts;
        const char* Message;  // null: loads
    };
    // Messages begin with the recipe's file name, which LoadRecipe adds. In the row with "./a.sft"
    // the middle font takes its template's name and clashes with nothing, but is counted, so the
    // place is fonts[2]. The two fonts named new.sft do not exist yet, so they have to be matched
    // by path. The last row loads: the folder fonts/in/new is still to be made, and an output may
    // replace an older font.
    const Case cases[] = {
        {R"({"template": 1, "output": "set.json"})", "set.json, fonts[0].output: set.json is the same file as the recipe"},
        {R"({"template": 1, "font": {"file": "face.ttf"}}, {"template": 2, "output": "face.ttf"})",
         "set.json, fonts[1].output: face.ttf is the same file as fonts[0].font.file"},
        {R"({"template": 1, "output": "game.cmp", "palette": "game.cmp"})",
         "set.json, fonts[0].output: game.cmp is the same file as fonts[0].palette"},
        {R"({"template": 1, "font": {"file": "face.ttf"}}, {"template": 2, "output": "hard.sft"})",
         "set.json, fonts[1].output: hard.sft is the same file as fonts[0].font.file"},
        {R"({"template": 1, "output": "a.sft"}, {"template": 2}, {"template": 3, "output": "./a.sft"})",
         "set.json, fonts[2].output: a.sft is the same file as fonts[0].output"},
        {R"({"template": 1, "output": "fonts/old.sft"}, {"template": 2, "output": "fonts/same.sft"})",
         "set.json, fonts[1].output: fonts/same.sft is the same file as fonts[0].output"},
        {R"({"template": 1, "output": "new.sft"}, {"template": 2, "output": "new.sft"})",
         "set.json, fonts[1].output: new.sft is the same file as fonts[0].output"},
        {R"({"template": 1, "output": "out/x.sft"})",
         "set.json, fonts[0].output: out/x.sft leads out of the output folder through a symbolic link"},
        {R"({"template": 1, "output": "fonts/up/x.sft"})",
         "set.json, fonts[0].output: fonts/up/x.sft leads out of the output folder through a symbolic link"},
        {R"({"template": 1, "output": "fonts/gone/x.sft"})",
         "set.json, fonts[0].output: fonts/gone/x.sft leads out of the output folder through a symbolic link"},
        {R"({"template": 1, "output": "keys.sft"})",
         "set.json, fonts[0].output: keys.sft leads out of the output folder through a symbolic link"},
        {R"({"template": 1, "output": "fonts/in/new/x.sft"}, {"template": 2, "output": "fonts/old.sft"})", nullptr},
    };
    for (const Case& c : cases) {
        // Opening the stream empties the file of the case before, and the temporary is closed at
        // the end of the statement, so LoadRecipe reads a finished file.
        std::ofstream(set + "/set.json") << R"({"format": "kerravel-recipe", "fonts": [)" << c.Fonts << "]}";
        try {
            const TRecipe recipe = LoadRecipe(set + "/set.json");
            EXPECT_EQ(c.Message, nullptr) << "loaded: " << c.Fonts;
            if (c.Message == nullptr) {
                // The link is checked but not resolved in the result: the path keeps fonts/in and
                // does not become fonts/inner.
                EXPECT_EQ(recipe.Fonts.at(0).OutPath, set + "/fonts/in/new/x.sft");
            }
        } catch (const EKerravelError& error) {
            // For the row that should load the message is null, from which no std::string may be
            // made. An empty text takes its place, so an unexpected error fails the comparison and
            // is shown.
            EXPECT_EQ(error.what(), std::string(c.Message ? c.Message : "")) << c.Fonts;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(set + "/fonts/in/new")) << "loading writes nothing";
    // The links into this folder were looked at, but nothing was made through them.
    EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));

    // Into another folder, a font named like the recipe is another file, and links are those of
    // that folder.
    std::ofstream(set + "/set.json") << R"({"format": "kerravel-recipe", "fonts": [{"template": 1, "output": "set.json"},
        {"template": 2, "output": "out/x.sft"}]})";
    // The second argument takes the place of the recipe's folder for outputs. The folder does not
    // exist yet, so there are no links in it to follow.
    const TRecipe elsewhere = LoadRecipe(set + "/set.json", dir.File("made"));
    EXPECT_EQ(elsewhere.Fonts.at(0).OutPath, dir.File("made/set.json"));
    EXPECT_EQ(elsewhere.Fonts.at(1).OutPath, dir.File("made/out/x.sft"));
    // Naming an output folder does not create it; that is left to whoever makes the fonts.
    EXPECT_FALSE(std::filesystem::exists(dir.File("made")));
    std::filesystem::create_directory(dir.File("made"));
    // With made/out now a link to the outside folder, the recipe that has just loaded is refused.
    // The answer depends on the output folder as it is at the time of loading.
    std::filesystem::create_directory_symlink(outside.Path(), dir.File("made/out"));
    EXPECT_THROW((void)LoadRecipe(set + "/set.json", dir.File("made")), EKerravelError);
}
#endif

}  // namespace
}  // namespace kerravel
