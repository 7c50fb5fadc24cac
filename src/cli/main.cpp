// kerravel-cli: the editor's file work without a window. This front starts without Qt: a font made
// in one of FreeType's modes, with its face and size given, and a recipe whose fonts are all made so,
// are made here at the rasteriser's own speed; everything else is handed to kerravel-cli-qt, the
// whole tool, which it becomes.
//   exit 0 done, 1 the job failed (message on standard error), 2 the command line was wrong.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli_commands.h"
#include "cli_options.h"
#include "lec_io.h"
#include "text_renderer_ft.h"

namespace {

using namespace kerravel;

// `new` in one of FreeType's modes with its face and size given needs neither Qt nor the settings;
// a settings file named is read by the whole tool all the same.
bool drawnHere(const cli::TNewOptions& options) {
    const auto& render = options.Ink[TChoice::Mode];
    const auto mode = render ? RenderModeNamed(*render) : std::nullopt;
    return mode && *mode != TRenderMode::Qt && !cli::NewFontNeedsSettings(options) && !options.Settings;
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

// A job done here, ending as the whole tool ends it: 2 for a value refused, 1 for a job that failed.
int doHere(cli::TCommand command, const std::function<int()>& job) {
    InstallSaveSignalCleanup();
    try {
        return job();
    } catch (const cli::EUsageError& e) {
        cli::WriteUsageError(command, e.what());
        return 2;
    } catch (const std::bad_alloc&) {
        cli::WriteError(EOutOfMemory().what());
    } catch (const std::exception& e) {
        cli::WriteError(e.what());
    }
    return 1;
}

// A recipe whose fonts FreeType draws is made here, by several workers at once.
int buildWithFreeType(char** argv, const cli::TBuildOptions& options) {
    cli::TBuildPlan plan = cli::PlanBuild(options);
    if (cli::BuildNeedsQt(plan)) {
        becomeWholeTool(argv);
    }
    return cli::RunBuild(plan, options, MakeFreeTypeRenderer);
}

int newWithFreeType(const cli::TNewOptions& options) {
    TFontJob job = cli::NewFontJob(options);
    cli::ChooseNewFontFace(job, options, nullptr, [&options](const std::string& file) {
        return FreeTypeFaceNames(file, options.Face ? cli::ParseFace(*options.Face) : 0).Family;
    });
    const std::unique_ptr<TTextRenderer> renderer = MakeFreeTypeRenderer(job.Request.Mode);
    cli::FinishNewFont(job, options, *renderer);
    return EXIT_SUCCESS;
}

}  // namespace

// The command line is read here, so that help and usage errors need no Qt either.
int main(int argc, char** argv) {
    const cli::TCommandLine line = cli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.Error) {
        cli::WriteUsageError(line.Command, *line.Error);
        return 2;
    }
    if (line.Answer) {
        return doHere(line.Command, [&line] {
            cli::WriteOut(*line.Answer);
            return EXIT_SUCCESS;
        });
    }
    if (line.Command == cli::TCommand::Build) {
        return doHere(line.Command, [&] { return buildWithFreeType(argv, line.Options.Build); });
    }
    if (line.Command == cli::TCommand::New && drawnHere(line.Options.New)) {
        return doHere(line.Command, [&line] { return newWithFreeType(line.Options.New); });
    }
    becomeWholeTool(argv);
}
