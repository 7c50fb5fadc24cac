// kerravel-cli: the editor's file work without a window. This front starts without Qt: a font made
// in one of FreeType's modes, with its face and size given, and a recipe whose fonts are all made so,
// are made here at the rasteriser's own speed; everything else is handed to kerravel-cli-qt, the
// whole tool, which it becomes.
//   exit 0 done, 1 the job failed (message on standard error), 2 the command line was wrong.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli_commands.h"
#include "lec_io.h"
#include "text_renderer_ft.h"

namespace {

using namespace kerravel;

// The arguments after the command: the positional ones, with every option stored where `valued` or
// `flags` says; none when an option is another, so that the whole tool, which knows every option,
// says what is wrong. One or two dashes name the same long option, as the whole tool reads them.
std::optional<std::vector<std::string>> readArguments(int argc, char** argv,
                                                      const std::map<std::string, std::optional<std::string>*>& valued,
                                                      const std::map<std::string, bool*>& flags) {
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.size() < 2 || argument[0] != '-') {
            positional.push_back(argument);
            continue;
        }
        std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
        std::optional<std::string> inlineValue;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        if (const auto flag = flags.find(name); flag != flags.end() && !inlineValue) {
            *flag->second = true;
        } else if (const auto option = valued.find(name); option != valued.end()) {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    return std::nullopt;
                }
                inlineValue = argv[++i];
            }
            *option->second = *inlineValue;
        } else {
            return std::nullopt;
        }
    }
    return positional;
}

// `new` in one of FreeType's modes with its face and size given.
std::optional<cli::TNewOptions> readFreeTypeNew(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "new") != 0) {
        return std::nullopt;
    }
    cli::TNewOptions options;
    const auto positional = readArguments(
        argc, argv,
        {{"o", &options.Output},          {"output", &options.Output},     {"font", &options.Font},
         {"font-file", &options.FontFile}, {"face", &options.Face},         {"size", &options.Size},
         {"color", &options.Color},       {"palette", &options.Palette},   {"render", &options.Ink.Render},
         {"threshold", &options.Ink.Threshold}, {"ramp", &options.Ink.Ramp},        {"outline", &options.Ink.Outline},
         {"shadow", &options.Ink.Shadow},     {"codepage", &options.Codepage}, {"save-recipe", &options.SaveRecipe},
         {"bits", &options.Bits},         {"key", &options.Key}},
        {{"bold", &options.Bold},             {"italic", &options.Italic},       {"include-palette", &options.IncludePalette},
         {"metric-height", &options.MetricHeight}, {"fit-cells", &options.FitCells}, {"missing-box", &options.MissingBox},
         {"substitute", &options.Substitute}, {"strict", &options.Strict},       {"json", &options.Json}});
    if (!positional || positional->size() != 1) {
        return std::nullopt;
    }
    options.Template = positional->front();
    const auto mode = options.Ink.Render ? RenderModeNamed(*options.Ink.Render) : std::nullopt;
    if (!mode || *mode == TRenderMode::Qt || cli::NewFontNeedsSettings(options)) {
        return std::nullopt;
    }
    return options;
}

// `build RECIPE [-o DIR] [--jobs N] [--json]`.
std::optional<cli::TBuildOptions> readBuild(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "build") != 0) {
        return std::nullopt;
    }
    cli::TBuildOptions options;
    const auto positional = readArguments(
        argc, argv, {{"o", &options.Output}, {"output", &options.Output}, {"jobs", &options.Jobs}},
        {{"json", &options.Json}});
    if (!positional || positional->size() != 1) {
        return std::nullopt;
    }
    options.Recipe = positional->front();
    return options;
}

// The whole tool beside this one, or where an installation puts it.
[[noreturn]] void becomeWholeTool(char** argv) {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string folder = length > 0 ? self.substr(0, static_cast<std::size_t>(length)) : std::string(argv[0]);
    folder = folder.substr(0, folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/') + 1);
    for (const std::string& place : {folder + "kerravel-cli-qt", folder + "../libexec/kerravel/kerravel-cli-qt"}) {
        ::execv(place.c_str(), argv);
    }
    cli::WriteError(std::string("kerravel-cli: cannot start kerravel-cli-qt: ") + std::strerror(errno));
    std::_Exit(1);
}

}  // namespace

// A recipe whose fonts FreeType draws is made here, by several workers at once.
int buildWithFreeType(char** argv, const cli::TBuildOptions& options) {
    InstallSaveSignalCleanup();
    try {
        cli::TBuildPlan plan = cli::PlanBuild(options);
        if (cli::BuildNeedsQt(plan)) {
            becomeWholeTool(argv);
        }
        return cli::RunBuild(plan, options, MakeFreeTypeRenderer);
    } catch (const cli::EUsageError&) {
        becomeWholeTool(argv);
    } catch (const std::bad_alloc&) {
        cli::WriteError(EOutOfMemory().what());
    } catch (const std::exception& e) {
        cli::WriteError(e.what());
    }
    return 1;
}

int main(int argc, char** argv) {
    if (const std::optional<cli::TBuildOptions> build = readBuild(argc, argv)) {
        return buildWithFreeType(argv, *build);
    }
    const std::optional<cli::TNewOptions> options = readFreeTypeNew(argc, argv);
    if (!options) {
        becomeWholeTool(argv);
    }
    InstallSaveSignalCleanup();
    try {
        TFontJob job = cli::NewFontJob(*options);
        cli::ChooseNewFontFace(job, *options, nullptr, [&options](const std::string& file) {
            return FreeTypeFaceNames(file, options->Face ? cli::ParseFace(*options->Face) : 0).Family;
        });
        const std::unique_ptr<TTextRenderer> renderer = MakeFreeTypeRenderer(job.Request.Mode);
        cli::FinishNewFont(job, *options, *renderer);
        return EXIT_SUCCESS;
    } catch (const cli::EUsageError&) {
        // The whole tool prints the message with the command's help.
        becomeWholeTool(argv);
    } catch (const std::bad_alloc&) {
        cli::WriteError(EOutOfMemory().what());
    } catch (const std::exception& e) {
        cli::WriteError(e.what());
    }
    return 1;
}
