// kerravel-cli: the editor's file work without a window.
//   exit 0 done, 1 the job failed (message on standard error), 2 the command line was wrong.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include "cli_commands.h"
#include "kerravel_palette.h"
#include "kerravel_recipe.h"
#include "lec_paths.h"
#include "kerravel_registry.h"
#include "kerravel_templates.h"
#include "lec_io.h"
#include "settings_store.h"
#include "text_renderer_qt.h"

namespace {

using namespace kerravel;
using kerravel::cli::EUsageError;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Paths go to the file layer in the file system's own encoding.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A listing that does not reach its reader is a failed job too.
void writeOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        throw EWriteError(WriteErrorText(errno));
    }
}

void writeError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

// Standard error carries the tool's own messages; Qt's notes about its environment (a missing
// runtime folder and the like) would only get in their way. Critical and fatal ones still show.
void qtMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

class TCommandLine {
public:
    TCommandLine(const QString& command, const QString& description) : command_(command) {
        parser_.setApplicationDescription(description);
        parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser_.addOption(help_);
        parser_.addOption(version_);
    }

    // Text that follows the options and arguments in the help.
    void SetEpilogue(const std::string& text) { epilogue_ = text; }

    // Shown in the help without being counted as an argument of the command.
    void AddSyntax(const QString& name, const QString& description) { parser_.addPositionalArgument(name, description); }

    void AddArgument(const QString& name, const QString& description) {
        parser_.addPositionalArgument(name, description);
        ++wanted_;
    }
    QCommandLineOption& AddOption(QCommandLineOption option) {
        options_.push_back(std::make_unique<QCommandLineOption>(std::move(option)));
        parser_.addOption(*options_.back());
        return *options_.back();
    }

    // False when only help or the version was asked for (and has been printed).
    bool Parse(const QStringList& arguments) {
        if (!parser_.parse(arguments)) {
            throw EUsageError(parser_.errorText().toStdString());
        }
        if (parser_.isSet(help_)) {
            writeOut(HelpText());
            return false;
        }
        if (parser_.isSet(version_)) {
            writeOut("kerravel-cli " KERRAVEL_VERSION "\n");
            return false;
        }
        if (command_.isEmpty()) {
            return true;  // the tool itself takes no arguments but a command
        }
        const int given = static_cast<int>(parser_.positionalArguments().size()) - 1;
        if (given < wanted_) {
            throw EUsageError("Missing argument");
        }
        if (given > wanted_) {
            throw EUsageError("Unexpected argument '" + parser_.positionalArguments().constLast().toStdString() + "'");
        }
        return true;
    }

    [[nodiscard]] QString Argument(int index) const {
        return parser_.positionalArguments().at(index + (command_.isEmpty() ? 0 : 1));
    }
    [[nodiscard]] bool IsSet(const QCommandLineOption& option) const { return parser_.isSet(option); }
    [[nodiscard]] QString Value(const QCommandLineOption& option) const { return parser_.value(option); }
    [[nodiscard]] std::string HelpText() const {
        QString text = parser_.helpText();
        // The usage line names the tool and the command, not the path the tool was started from.
        const QString program = QCoreApplication::instance() ? QCoreApplication::arguments().value(0)
                                                             : QStringLiteral("<executable_name>");
        const QString usage = QStringLiteral("Usage: ") + program;
        if (text.startsWith(usage)) {
            text.replace(0, usage.size(),
                         QStringLiteral("Usage: kerravel-cli") + (command_.isEmpty() ? QString() : " " + command_));
        }
        return text.toStdString() + epilogue_;
    }

private:
    QString command_;
    QCommandLineParser parser_;
    QCommandLineOption help_{QStringList{"h", "help"}, "Shows this help."};
    QCommandLineOption version_{QStringList{"v", "version"}, "Shows the version."};
    std::vector<std::unique_ptr<QCommandLineOption>> options_;
    int wanted_ = 0;
    std::string epilogue_;
};

// Usage errors print their message and the help of the command they belong to.
struct TUsageFailure {
    std::string Message;
    std::string Help;
};

QCommandLineOption outputOption(const QString& what) {
    return QCommandLineOption(QStringList{"o", "output"}, what, "OUT");
}

QCommandLineOption paletteOption(const QString& what) {
    return QCommandLineOption(QStringList{"palette"}, what, "FILE");
}

std::int32_t parseColor(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < 0 || value > 255) {
        throw EUsageError("The colour must be a palette index from 0 to 255, not '" + text.toStdString() + "'");
    }
    return value;
}

std::int32_t parseSize(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value <= 0) {
        throw EUsageError("The size must be a positive whole number of points, not '" + text.toStdString() + "'");
    }
    return value;
}

// ---------------------------------------------------------------------------------------------

int runInfo(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FILE", "The SFT font to describe.");
    const QCommandLineOption& json = line.AddOption({QStringList{"json"}, "Writes the description as JSON."});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    const QString path = line.Argument(0);
    const auto font = TSFTFile::CreateFromFile(localPath(path));
    const std::string shown = path.toStdString();
    writeOut(line.IsSet(json) ? cli::FontInfoJson(*font, shown) : cli::FontInfoText(*font, shown));
    return EXIT_SUCCESS;
}

int runResave(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("IN", "The SFT font to read.");
    line.AddArgument("OUT", "The SFT file to write.");
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    cli::ResaveFont(localPath(line.Argument(0)), localPath(line.Argument(1)));
    return EXIT_SUCCESS;
}

int runTemplates(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    writeOut(cli::TemplateListText());
    return EXIT_SUCCESS;
}

int runExport(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FONT", "The SFT font whose glyph strip is exported.");
    const QCommandLineOption& output = line.AddOption(outputOption("The Windows BMP file to write."));
    const QCommandLineOption& palette =
        line.AddOption(paletteOption("Shows an 8-bit font in the palette of this file (.cmp, .bm, .sft, .pal)."));
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    if (!line.IsSet(output)) {
        throw EUsageError("Missing option -o OUT");
    }
    const TPalette colours = line.IsSet(palette) ? LoadPaletteSource(localPath(line.Value(palette)))
                                                 : DefaultPalette();
    cli::ExportFont(localPath(line.Argument(0)), localPath(line.Value(output)), colours);
    return EXIT_SUCCESS;
}

int runPalette(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FILE", "A palette source: CMP colormap, BM image, SFT font or PaintShop palette.");
    const QCommandLineOption& output = line.AddOption(outputOption("The PaintShop palette to write."));
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    if (!line.IsSet(output)) {
        throw EUsageError("Missing option -o OUT");
    }
    cli::ConvertPalette(localPath(line.Argument(0)), localPath(line.Value(output)));
    return EXIT_SUCCESS;
}

// Recipes keep the paths below their folder relative, so every path going in is made whole first.
std::string absolutePath(const QString& path) { return localPath(QFileInfo(path).absoluteFilePath()); }

// The family of a font file, registered for this run.
std::string familyOfFontFile(const QString& path) {
    const QFileInfo info(path);
    const std::string name = QFile::encodeName(info.fileName()).toStdString();
    if (!info.isFile() || !info.isReadable()) {
        throw ECannotOpen(name);
    }
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        throw EKerravelError(name + " is not a font file");
    }
    return families.constFirst().toStdString();
}

int runNew(const QStringList& arguments, TCommandLine& line, int& argc, char** argv) {
    line.AddArgument("TEMPLATE", "A template index 0-14 or file name (see 'kerravel-cli templates').");
    const QCommandLineOption& output =
        line.AddOption(outputOption("The SFT file to write (default: the template's file name, here)."));
    const QCommandLineOption& family =
        line.AddOption({QStringList{"font"}, "The font family (default: the editor's chosen font).", "FAMILY"});
    const QCommandLineOption& fontFile =
        line.AddOption({QStringList{"font-file"}, "Draws with the font in this file.", "FILE"});
    const QCommandLineOption& size =
        line.AddOption({QStringList{"size"}, "The font size (default: the editor's chosen size).", "POINTS"});
    const QCommandLineOption& bold = line.AddOption({QStringList{"bold"}, "Draws in bold."});
    const QCommandLineOption& italic = line.AddOption({QStringList{"italic"}, "Draws in italics."});
    const QCommandLineOption& color =
        line.AddOption({QStringList{"color"}, "The palette index of the glyphs (default 255).", "INDEX"});
    const QCommandLineOption& palette =
        line.AddOption(paletteOption("Takes the palette from this file (.cmp, .bm, .sft, .pal)."));
    const QCommandLineOption& includePalette =
        line.AddOption({QStringList{"include-palette"}, "Stores the palette in the font."});
    const QCommandLineOption& settingsFile = line.AddOption(
        {QStringList{"settings"}, "Reads the chosen font from this INI file instead of the user's settings.",
         "FILE.ini"});
    const QCommandLineOption& substitute = line.AddOption(
        {QStringList{"substitute"}, "Draws with the nearest installed face when the font asked for is not installed."});
    const QCommandLineOption& strict = line.AddOption(
        {QStringList{"strict"},
         "Fails, writing nothing, when a character is missing, ink is cut off, the face is a substitute or the "
         "colour cannot be seen."});
    const QCommandLineOption& metricHeight = line.AddOption(
        {QStringList{"metric-height"}, "Keeps the strip at the font's ascent plus descent, cutting ink beyond it."});
    const QCommandLineOption& fitCells =
        line.AddOption({QStringList{"fit-cells"}, "Widens each cell to hold ink that overhangs it."});
    const QCommandLineOption& missingBox = line.AddOption(
        {QStringList{"missing-box"}, "Draws the face's missing-glyph box for characters it lacks."});
    const QCommandLineOption& threshold = line.AddOption(
        {QStringList{"threshold"}, "Counts a pixel as ink from this coverage up (default 1: any trace).", "LEVEL"});
    const QCommandLineOption& ramp = line.AddOption(
        {QStringList{"ramp"}, "Maps coverage onto the palette indices FIRST to LAST, edge to full ink.", "FIRST-LAST"});
    const QCommandLineOption& outline = line.AddOption(
        {QStringList{"outline"}, "Draws a one-pixel outline in this index; :8 makes it 8-connected.", "INDEX[:8]"});
    const QCommandLineOption& shadow = line.AddOption(
        {QStringList{"shadow"}, "Draws a shadow in this index at DX,DY (default 1,1) behind the glyphs.",
         "INDEX[:DX,DY]"});
    const QCommandLineOption& json =
        line.AddOption({QStringList{"json"}, "Writes what the render reports as JSON."});
    const QCommandLineOption& saveRecipe = line.AddOption(
        {QStringList{"save-recipe"}, "Writes the recipe of the font made, for 'kerravel-cli build'.", "FILE"});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    if (line.IsSet(family) && line.IsSet(fontFile)) {
        throw EUsageError("--font and --font-file cannot be used together");
    }

    TFontJob job;
    job.AcceptSubstitute = line.IsSet(substitute);
    job.Strict = line.IsSet(strict);
    job.Request.Options.MetricHeight = line.IsSet(metricHeight);
    job.Request.Options.FitCells = line.IsSet(fitCells);
    job.Request.Options.DrawMissingBox = line.IsSet(missingBox);
    if (line.IsSet(threshold)) {
        cli::ParseThreshold(line.Value(threshold).toStdString(), job.Request.Style);
    }
    if (line.IsSet(ramp)) {
        cli::ParseRamp(line.Value(ramp).toStdString(), job.Request.Style);
    }
    if (line.IsSet(outline)) {
        cli::ParseOutline(line.Value(outline).toStdString(), job.Request.Style);
    }
    if (line.IsSet(shadow)) {
        cli::ParseShadow(line.Value(shadow).toStdString(), job.Request.Style);
    }
    const std::string templateText = line.Argument(0).toStdString();
    job.Request.TemplateIndex = TemplateIndexOf(templateText);
    if (job.Request.TemplateIndex < 0) {
        throw EUsageError("Unknown template '" + templateText + "'; 'kerravel-cli templates' lists them");
    }
    if (line.IsSet(color)) {
        job.Request.SelectedColor = parseColor(line.Value(color));
    }
    std::optional<std::int32_t> points;
    if (line.IsSet(size)) {
        points = parseSize(line.Value(size));
    }
    job.OutPath = line.IsSet(output)
                      ? localPath(line.Value(output))
                      : FontTemplates()[static_cast<std::size_t>(job.Request.TemplateIndex)].FileName;
    job.Request.Font.Bold = line.IsSet(bold);
    job.Request.Font.Italic = line.IsSet(italic);
    job.Request.IncludePalette = line.IsSet(includePalette);
    if (line.IsSet(palette)) {
        job.PaletteSource = localPath(line.Value(palette));
    }
    LoadJobPalette(job);

    // Rendering needs a GUI application but never a screen: the offscreen platform draws the same
    // glyphs, starts faster and cannot fail on an unreachable display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Made before the store is read: on Windows QSettings turns stored "@Variant(...)" values into
    // objects, and some of them (a bitmap) abort a program that has no GUI application yet.
    QGuiApplication app(argc, argv);

    // The store is read only for what the command line leaves open.
    const bool familyGiven = line.IsSet(family) || line.IsSet(fontFile);
    if (!familyGiven || !points) {
        TSettings settings;
        const auto store = CreateSettingsStore(line.Value(settingsFile));
        LoadSettings(settings, *store);
        if (!store->Warning().empty()) {
            writeError("Warning: " + store->Warning());
        }
        job.Request.Font.Name = settings.FontName;
        job.Request.Font.Size = settings.FontSize;
    }
    if (points) {
        job.Request.Font.Size = *points;
    }
    if (line.IsSet(fontFile)) {
        job.Request.Font.Name = familyOfFontFile(line.Value(fontFile));
        job.Request.Font.File = localPath(line.Value(fontFile));
    }
    if (line.IsSet(family)) {
        job.Request.Font.Name = line.Value(family).toStdString();
    }
    TQtTextRenderer renderer;
    const TRenderReport report = MakeFontFile(job, renderer);
    for (const std::string& problem : ReportLines(report)) {
        writeError("Warning: " + problem);
    }
    if (line.IsSet(saveRecipe)) {
        SaveRecipe(TRecipe{{job}}, absolutePath(line.Value(saveRecipe)));
    }
    if (line.IsSet(json)) {
        writeOut(cli::RenderReportJson(report, job.OutPath));
    }
    return EXIT_SUCCESS;
}

bool standardErrorIsATerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// One font of a build: what became of it.
struct TBuiltFont {
    std::string Output;
    bool Written = false;
    std::string Error;
    TRenderReport Report;
    std::uint64_t Size = 0;
};

std::string buildSummaryJson(const std::vector<TBuiltFont>& fonts) {
    std::string json = "{\"fonts\": [";
    int failed = 0;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        const TBuiltFont& font = fonts[i];
        json += i == 0 ? "\n  " : ",\n  ";
        if (font.Written) {
            std::string report = cli::RenderReportJson(font.Report, font.Output);
            report.pop_back();  // its line end
            json += report.substr(0, report.size() - 1) + ", \"written\": true, \"size\": " +
                    std::to_string(font.Size) + "}";
        } else {
            ++failed;
            json += "{\"file\": " + cli::JsonString(font.Output) + ", \"written\": false, \"error\": " +
                    cli::JsonString(font.Error) + "}";
        }
    }
    return json + (fonts.empty() ? "" : "\n") + "], \"failed\": " + std::to_string(failed) + "}\n";
}

int runBuild(const QStringList& arguments, TCommandLine& line, int& argc, char** argv) {
    line.AddArgument("RECIPE", "The recipe that describes the fonts to make.");
    const QCommandLineOption& output =
        line.AddOption({QStringList{"o", "output"}, "Writes the fonts into this folder instead of the recipe's.", "DIR"});
    const QCommandLineOption& jobs = line.AddOption(
        {QStringList{"jobs"}, "Saves up to N fonts at the same time (default: one per processor, at most 8).", "N"});
    const QCommandLineOption& json =
        line.AddOption({QStringList{"json"}, "Writes what became of every font as JSON."});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    unsigned writers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    if (line.IsSet(jobs)) {
        bool ok = false;
        const int n = line.Value(jobs).toInt(&ok, 10);
        if (!ok || n < 1 || n > 64) {
            throw EUsageError("--jobs must be a whole number from 1 to 64, not '" + line.Value(jobs).toStdString() + "'");
        }
        writers = static_cast<unsigned>(n);
    }
    const std::string recipePath = absolutePath(line.Argument(0));
    TRecipe recipe = LoadRecipe(recipePath);
    if (line.IsSet(output)) {
        const std::string folder = absolutePath(line.Value(output));
        for (TFontJob& job : recipe.Fonts) {
            job.OutPath = ResolveRecipePath(folder, RelativeRecipePath(ExtractFileDir(recipePath), job.OutPath));
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);

    const bool progress = standardErrorIsATerminal();
    std::vector<TBuiltFont> built(recipe.Fonts.size());
    // Fonts are drawn one after the other on this thread (the text renderer is Qt's) and saved
    // by a few writers at once, since each save waits for its file to reach the disk.
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::pair<std::size_t, std::unique_ptr<TSFTFile>>> toSave;
    bool drawn = false;
    auto finish = [&](std::size_t i) {
        const TBuiltFont& font = built[i];
        if (!font.Written) {
            writeError(font.Output + ": " + font.Error);
        } else if (progress) {
            const std::size_t problems = ReportLines(font.Report).size();
            writeError("[" + std::to_string(i + 1) + "/" + std::to_string(built.size()) + "] " + font.Output +
                       (problems == 0 ? std::string() : " (" + std::to_string(problems) + " warnings)"));
        }
    };
    auto saver = [&] {
        for (;;) {
            std::unique_lock<std::mutex> hold(lock);
            ready.wait(hold, [&] { return !toSave.empty() || drawn; });
            if (toSave.empty()) {
                return;
            }
            auto [i, document] = std::move(toSave.front());
            toSave.pop_front();
            hold.unlock();
            try {
                std::error_code ignored;  // a folder that cannot be made fails the save with its message
                std::filesystem::create_directories(std::filesystem::path(built[i].Output).parent_path(), ignored);
                document->SaveToFile(built[i].Output);
                built[i].Written = true;
                built[i].Size = static_cast<std::uint64_t>(QFileInfo(QString::fromLocal8Bit(built[i].Output.c_str())).size());
            } catch (const std::exception& e) {
                built[i].Error = e.what();
            }
            hold.lock();
            finish(i);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<std::size_t>(writers, std::max<std::size_t>(recipe.Fonts.size(), 1)); ++t) {
        threads.emplace_back(saver);
    }
    TQtTextRenderer renderer;
    for (std::size_t i = 0; i < recipe.Fonts.size(); ++i) {
        TFontJob& job = recipe.Fonts[i];
        built[i].Output = job.OutPath;
        try {
            LoadJobPalette(job);
            TMadeFont made = MakeFont(job, renderer);
            built[i].Report = made.Report;
            const std::lock_guard<std::mutex> hold(lock);
            toSave.emplace_back(i, std::move(made.Document));
            ready.notify_one();
        } catch (const std::bad_alloc&) {
            const std::lock_guard<std::mutex> hold(lock);
            built[i].Error = EOutOfMemory().what();
            finish(i);
        } catch (const std::exception& e) {
            const std::lock_guard<std::mutex> hold(lock);
            built[i].Error = e.what();
            finish(i);
        }
    }
    {
        const std::lock_guard<std::mutex> hold(lock);
        drawn = true;
    }
    ready.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (line.IsSet(json)) {
        writeOut(buildSummaryJson(built));
    }
    const bool allWritten = std::all_of(built.begin(), built.end(), [](const TBuiltFont& f) { return f.Written; });
    return allWritten ? EXIT_SUCCESS : kExitFailed;
}

// The tool's commands in the order of its help. The description heads the command's own help too.
// A command that makes its own application gets argc and argv to make it from; the others run
// inside the QCoreApplication that main makes for them.
struct TCommand {
    const char* Name;
    const char* Description;
    int (*Run)(const QStringList& arguments, TCommandLine& line, int& argc, char** argv);
    bool MakesOwnApplication;
};

const TCommand kCommands[] = {
    {"info", "Describes an SFT font: its headers, character tables and images.", runInfo, false},
    {"resave", "Reads an SFT font and writes it back out.", runResave, false},
    {"templates", "Lists the game font templates.", runTemplates, false},
    {"new", "Makes a new SFT font from a template and an installed font.", runNew, true},
    {"export", "Writes an SFT font's glyph strip as a Windows BMP.", runExport, false},
    {"palette", "Writes the palette of a palette source as a PaintShop palette.", runPalette, false},
    {"build", "Makes every font of a recipe.", runBuild, true},
};

const TCommand* commandNamed(const QString& name) {
    for (const TCommand& command : kCommands) {
        if (name == QLatin1String(command.Name)) {
            return &command;
        }
    }
    return nullptr;
}

std::string commandList() {
    std::string text = "\nCommands:\n";
    for (const TCommand& command : kCommands) {
        std::string name = command.Name;
        name.append(12 - name.size(), ' ');
        text += "  " + name + command.Description + "\n";
    }
    text += "\nEach command has its own --help.\n";
    return text;
}

// `command` is null when the first argument names none: the tool itself then answers.
int run(int& argc, char** argv, const TCommand* command, TUsageFailure& usage) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    TCommandLine line(command ? QString::fromLatin1(command->Name) : QString(),
                      command ? command->Description : "Works on LucasArts SFT fonts without a window.");
    try {
        if (!command) {
            line.AddSyntax("COMMAND", "One of the commands below, with its own arguments.");
            line.SetEpilogue(commandList());
            if (line.Parse(arguments)) {
                throw EUsageError(arguments.size() > 1 ? "Unknown command '" + arguments.at(1).toStdString() + "'"
                                                       : std::string("Missing command"));
            }
            return EXIT_SUCCESS;
        }
        return command->Run(arguments, line, argc, argv);
    } catch (const EUsageError&) {
        if (usage.Help.empty()) {
            usage.Help = line.HelpText();
        }
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl-C or a kill during a save leaves no temporary file behind.
    InstallSaveSignalCleanup();
    qInstallMessageHandler(qtMessages);
    const TCommand* command = argc > 1 ? commandNamed(QString::fromLocal8Bit(argv[1])) : nullptr;
    // Only a font that is really made needs a GUI application, which runNew creates itself.
    std::optional<QCoreApplication> app;
    if (!command || !command->MakesOwnApplication) {
        app.emplace(argc, argv);
    }
    TUsageFailure usage;
    try {
        return run(argc, argv, command, usage);
    } catch (const EUsageError& e) {
        writeError(std::string(e.what()));
        writeError("\n" + usage.Help);
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        writeError(EOutOfMemory().what());
    } catch (const std::exception& e) {
        writeError(e.what());
    }
    return kExitFailed;
}
