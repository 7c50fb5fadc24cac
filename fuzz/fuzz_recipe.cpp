// Recipes from strangers: the JSON reader either gives a value or fails naming a line; written
// again, that value is valid UTF-8 and reads back to the same text. The recipe loader either
// refuses with a place named or gives fonts that are all written inside the recipe's folder; its
// recipe, written and read again, is the same recipe; and the check of its outputs against the
// files it reads (none of which exist here: nothing is written) refuses with an output's place.

#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "kerravel_json_layout.h"
#include "kerravel_json_reader.h"
#include "kerravel_recipe.h"

using namespace kerravel;
using kerravel::fuzz::Fail;
using kerravel::fuzz::StartsWith;

namespace {

const std::string kFolder = "/nonexistent-kerravel-fuzz/set";

bool validUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// Written, the value is valid UTF-8 and reads back; a text free of replaced bytes comes back alike.
std::string rewritten(const nlohmann::ordered_json& value, const char* what) {
    const std::string text = WriteJson(value);
    if (!validUtf8(text)) {
        Fail(std::string(what) + " written is not UTF-8");
    }
    std::string again;
    try {
        again = WriteJson(ParseJson(text));
    } catch (const EKerravelError& error) {
        Fail(std::string(what) + " written does not read back: " + error.what() + "\n" + text);
    }
    if (text.find("\\ufffd") == std::string::npos && again != text) {
        Fail(std::string(what) + " written and read changed:\n" + text + "\n" + again);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    nlohmann::ordered_json json;
    try {
        json = ParseJson(input);
    } catch (const EJsonError& error) {
        if (!StartsWith(error.what(), "line ")) {
            Fail(std::string("a JSON error that names no line: ") + error.what());
        }
        return 0;
    }
    (void)rewritten(json, "the JSON");

    TRecipe recipe;
    try {
        recipe = RecipeFromJson(json, kFolder);
    } catch (const EKerravelError& error) {
        const std::string message = error.what();
        if (message.find(": ") == std::string::npos || message.find('\0') != std::string::npos) {
            Fail("a recipe error that names no place: " + message);
        }
        return 0;
    }
    for (const TFontJob& job : recipe.Fonts) {
        const std::filesystem::path relative =
            std::filesystem::path(job.OutPath).lexically_relative(std::filesystem::path(kFolder));
        if (relative.empty() || *relative.begin() == ".." || relative.filename().empty()) {
            Fail("a font is written outside the recipe's folder: " + job.OutPath);
        }
    }
    const std::string text = rewritten(RecipeToJson(recipe, kFolder), "the recipe");
    std::string again;
    try {
        again = WriteJson(RecipeToJson(RecipeFromJson(ParseJson(text), kFolder), kFolder));
    } catch (const EKerravelError& error) {
        Fail(std::string("a written recipe does not load: ") + error.what() + "\n" + text);
    }
    if (text.find("\\ufffd") == std::string::npos && again != text) {
        Fail("a recipe written and loaded changed:\n" + text + "\n" + again);
    }
    try {
        CheckRecipeOutputs(recipe, kFolder + "/set.json", kFolder);
    } catch (const EKerravelError& error) {
        if (!StartsWith(error.what(), "fonts[")) {
            Fail(std::string("an output refused without its place: ") + error.what());
        }
    }
    return 0;
}
