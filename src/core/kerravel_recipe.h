#pragma once
// A recipe: how each font of a game's set is made, written down as a small JSON file so that the
// whole set can be made again with one command. Paths in the file are relative to its folder.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kerravel_template_font.h"

namespace kerravel {

struct TRecipe {
    // In memory every path is usable as it stands: resolved against the recipe's folder on
    // loading, and made relative to it again on saving.
    std::vector<TFontJob> Fonts;
};

// The recipe of the JSON text, read from a file in `folder`. Any member that is missing takes
// its default; one of the wrong kind, out of range or unknown fails with its place named ("fonts[2].font.size:
// expected a whole number of points from 1 to 500"), and so does an output that is not a
// plain relative name inside the folder (absolute, with "..", control characters, empty, or
// ending in a separator). Faces and palettes may lie anywhere: they are only read.
[[nodiscard]] TRecipe RecipeFromJson(const nlohmann::ordered_json& json, const std::string& folder);
[[nodiscard]] nlohmann::ordered_json RecipeToJson(const TRecipe& recipe, const std::string& folder);

// Refuses, before anything is written, a recipe whose fonts go where they must not: out of
// `folder` through a symbolic link (an archive may bring its own), over one of the recipe's inputs
// (the recipe file, a face, a palette) or twice into one file. Files are told apart by device and
// inode where they exist, else by where their names lead. The message names the places
// ("fonts[2].output: msg.sft is the same file as fonts[0].palette").
void CheckRecipeOutputs(const TRecipe& recipe, const std::string& recipePath, const std::string& folder);

// At most 1 MiB; the file's name heads any message about its content. The fonts go into
// `outputFolder` when one is given, else into the recipe's folder, and are checked there with
// CheckRecipeOutputs.
[[nodiscard]] TRecipe LoadRecipe(const std::string& path, const std::string& outputFolder = std::string());
// The job's palette from its PaletteSource, or the default palette; loaded for each font when it
// is made, so that one missing palette file fails only its own fonts.
void LoadJobPalette(TFontJob& job);
// Written through a temporary file, like every file Kerravel writes.
void SaveRecipe(const TRecipe& recipe, const std::string& path);

// A path of the recipe's file as used: absolute ones as they are, others below the folder.
[[nodiscard]] std::string ResolveRecipePath(const std::string& folder, const std::string& path);
// The path as the recipe's file writes it: relative to the folder where it lies below it.
[[nodiscard]] std::string RelativeRecipePath(const std::string& folder, const std::string& path);

}  // namespace kerravel
