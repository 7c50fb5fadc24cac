// kerravel-cli-qt: the editor's file work without a window, every command of kerravel-cli, which
// hands it every job it does not do itself. The command line is read by the same definition.
//   exit 0 done, 1 the job failed (message on standard error), 2 the command line was wrong.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include "cli_commands.h"
#include "cli_options.h"
#include "cli_run.h"
#include "kerravel_registry.h"
#include "sample_image_qt.h"
#include "lec_io.h"
#include "settings_store.h"
#include "strip_image_qt.h"
#include "text_renderer_ft.h"
#include "text_renderer_qt.h"

namespace {

using namespace kerravel;
using kerravel::cli::EUsageError;
using kerravel::cli::TCommand;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Standard error carries the tool's own messages; Qt's notes about its environment (a missing
// runtime folder and the like) would only get in their way. Critical and fatal ones still show.
void qtMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    // Debug, info and warning messages are dropped here. After a fatal message Qt ends the program
    // once the handler returns, so this print is its last chance to say why.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

QString qtPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The application of a command that draws with Qt, made only when a font is really drawn; the
// other commands run inside the QCoreApplication that main makes for them.
class TDrawing {
public:
    TDrawing(int& argc, char** argv) : argc_(argc), argv_(argv) {}

    // Qt draws only with a GUI application, but never needs a screen: the offscreen platform draws
    // the same glyphs, starts faster and cannot fail on an unreachable display.
    void Start() {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_.emplace(argc_, argv_);
    }

private:
    int& argc_;
    char** argv_;
    std::optional<QGuiApplication> app_;
};

// The editor's settings from the INI file given or the user's own, their warning said and kept in
// `printed`. Read after Start: on Windows QSettings turns stored "@Variant(...)" values into
// objects, and some of them (a bitmap) abort a program that has no GUI application yet.
TSettings loadSettingsNoted(const std::optional<std::string>& iniFile, std::vector<std::string>& printed) {
    TSettings settings;
    const auto store = CreateSettingsStore(iniFile ? qtPath(*iniFile) : QString());
    LoadSettings(settings, *store);
    if (!store->Warning().empty()) {
        printed.push_back(store->Warning());
        cli::WriteError("Warning: " + store->Warning());
    }
    return settings;
}

// ---------------------------------------------------------------------------------------------

int runImport(const cli::TImportOptions& o) {
    const TPalette colours = cli::PaletteOrDefault(o.Palette);
    const std::string& imagePath = o.Image;
    cli::ImportFont(
        o.Font,
        [&imagePath](const TStripSize& strip) {
            return ReadInput(imagePath, [&] { return ReadStripImage(imagePath, strip); });
        },
        o.Output, colours);
    return EXIT_SUCCESS;
}

int runSizes(const cli::TSizesOptions& o) {
    const std::int32_t page = cli::CodePageOrDefault(o.Codepage);
    TChosenFont font{o.Font, 12, o.Bold, o.Italic};
    // A path names a file, which must be there; anything else is a family.
    const QString given = qtPath(o.Font);
    const QFileInfo info(given);
    if (info.isFile() || given.contains('/') || QStringList{"ttf", "otf", "ttc", "otb", "pcf", "pfb"}.contains(
                                                    info.suffix().toLower())) {
        if (!info.isFile()) {
            throw ECannotOpen(QFile::encodeName(info.fileName()).toStdString());
        }
        font.File = o.Font;
    }
    if (o.Face) {
        font.FaceIndex = cli::ParseFace(*o.Face);
    }
    cli::WriteOut(cli::FaceSizesText(FreeTypeFaceSizes(font, page), font.File.empty() ? font.Name : std::string()));
    return EXIT_SUCCESS;
}

int runNew(const cli::TNewOptions& o, TDrawing& drawing) {
    TFontJob job = cli::NewFontJob(o);
    drawing.Start();
    // The store is read only for what the command line leaves open.
    std::optional<TSettings> settings;
    std::vector<std::string> printed;
    if (cli::NewFontNeedsSettings(o)) {
        settings = loadSettingsNoted(o.Settings, printed);
    }
    cli::ChooseNewFontFace(job, o, settings ? &*settings : nullptr, [&o](const std::string& file) {
        return FreeTypeFaceNames(file, o.Face ? cli::ParseFace(*o.Face) : 0).Family;
    });
    const std::unique_ptr<TTextRenderer> renderer = MakeTextRenderer(job.Request.Mode);
    cli::FinishNewFont(job, o, *renderer, printed);
    return EXIT_SUCCESS;
}

int runAddChars(const cli::TAddCharsOptions& o, TDrawing& drawing) {
    cli::TAddCharsJob job = cli::AddCharsJob(o);
    drawing.Start();
    if (job.Request.Font && !o.Size) {
        std::vector<std::string> printed;
        job.Request.Font->Size = loadSettingsNoted(o.Settings, printed).FontSize;
    }
    const std::unique_ptr<TTextRenderer> renderer = MakeTextRenderer(job.Request.Choices.Mode);
    for (const std::string& problem : ReportLines(cli::AddCharactersToFile(job, *renderer))) {
        cli::WriteError("Warning: " + problem);
    }
    return EXIT_SUCCESS;
}

int runBuild(const cli::TBuildOptions& o, TDrawing& drawing) {
    cli::TBuildPlan plan = cli::PlanBuild(o);
    // Qt draws on this thread.
    if (cli::BuildNeedsQt(plan)) {
        drawing.Start();
    }
    return cli::RunBuild(plan, o, MakeTextRenderer);
}

int runSample(const cli::TSampleCommandOptions& o) {
    const std::u32string text = QString::fromLocal8Bit(QByteArray::fromStdString(o.Text)).toStdU32String();
    cli::DrawSample(cli::SampleJob(o, text), PngOfPicture);
    return EXIT_SUCCESS;
}

int run(const cli::TCommandLine& line, TDrawing& drawing) {
    const cli::TCommandOptions& o = line.Options;
    switch (line.Command) {
        case TCommand::Info:
            return cli::RunInfo(o.Info);
        case TCommand::Resave:
            cli::ResaveFont(o.Resave.In, o.Resave.Out, o.Resave.Strict);
            return EXIT_SUCCESS;
        case TCommand::Set:
            return cli::RunSet(o.Set);
        case TCommand::Templates:
            cli::WriteOut(cli::TemplateListText());
            return EXIT_SUCCESS;
        case TCommand::New:
            return runNew(o.New, drawing);
        case TCommand::AddChars:
            return runAddChars(o.AddChars, drawing);
        case TCommand::RemoveChars:
            return cli::RunRemoveChars(o.RemoveChars);
        case TCommand::Export:
            return cli::RunExport(o.Export);
        case TCommand::Import:
            return runImport(o.Import);
        case TCommand::Palette:
            cli::WriteNote(cli::ConvertPalette(o.Palette.File, o.Palette.Output));
            return EXIT_SUCCESS;
        case TCommand::Build:
            return runBuild(o.Build, drawing);
        case TCommand::Sizes:
            return runSizes(o.Sizes);
        case TCommand::Diff:
            return cli::RunDiff(o.Diff);
        case TCommand::Check:
            return cli::RunCheck(o.Check);
        case TCommand::Sample:
            return runSample(o.Sample);
        case TCommand::None:
            break;
    }
    return kExitUsage;  // ReadCommandLine answers every line without a command
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl-C or a kill during a save leaves no temporary file behind.
    InstallSaveSignalCleanup();
    qInstallMessageHandler(qtMessages);
    const cli::TCommandLine line = cli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.Error) {
        cli::WriteUsageError(line.Command, *line.Error);
        return kExitUsage;
    }
    // Only a font that is really drawn needs a GUI application, which TDrawing makes.
    const bool draws = line.Command == TCommand::New || line.Command == TCommand::AddChars ||
                       line.Command == TCommand::Build;
    std::optional<QCoreApplication> app;
    if (!draws) {
        app.emplace(argc, argv);
    }
    TDrawing drawing(argc, argv);
    // diff answers 1 for "they differ" and check for "something found", so they fail with 2, as
    // diff(1) does.
    const int failed = line.Command == TCommand::Diff || line.Command == TCommand::Check ? kExitUsage : kExitFailed;
    try {
        if (line.Answer) {
            cli::WriteOut(*line.Answer);
            return EXIT_SUCCESS;
        }
        return run(line, drawing);
    } catch (const EUsageError& e) {
        cli::WriteUsageError(line.Command, e.what());
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        cli::WriteError(EOutOfMemory().what());
    } catch (const std::exception& e) {
        cli::WriteError(e.what());
    }
    return failed;
}
