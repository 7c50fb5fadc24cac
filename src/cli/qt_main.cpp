// kerravel-cli-qt: the editor's file work without a window, every command of kerravel-cli, which
// hands it every job it does not do itself.
//   exit 0 done, 1 the job failed (message on standard error), 2 the command line was wrong.

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include "cli_commands.h"
#include "kerravel_limits.h"
#include "kerravel_palette.h"
#include "kerravel_registry.h"
#include "kerravel_templates.h"
#include "sample_image_qt.h"
#include "lec_io.h"
#include "settings_store.h"
#include "strip_image_qt.h"
#include "text_renderer_ft.h"
#include "text_renderer_qt.h"

namespace {

using namespace kerravel;
using kerravel::cli::EUsageError;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDifferent = 1;  // diff's answer, as diff(1) gives it

// Paths go to the file layer in the file system's own encoding.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }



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
    // The last argument, given once or more.
    void AddArguments(const QString& name, const QString& description) {
        AddArgument(name, description);
        repeated_ = true;
    }
    QCommandLineOption& AddOption(const QCommandLineOption& option) {
        options_.push_back(std::make_unique<QCommandLineOption>(option));
        parser_.addOption(*options_.back());
        return *options_.back();
    }

    // False when only help or the version was asked for (and has been printed).
    bool Parse(const QStringList& arguments) {
        if (!parser_.parse(arguments)) {
            throw EUsageError(parser_.errorText().toStdString());
        }
        if (parser_.isSet(help_)) {
            cli::WriteOut(HelpText());
            return false;
        }
        if (parser_.isSet(version_)) {
            cli::WriteOut("kerravel-cli " KERRAVEL_VERSION "\n");
            return false;
        }
        if (command_.isEmpty()) {
            return true;  // the tool itself takes no arguments but a command
        }
        const int given = static_cast<int>(parser_.positionalArguments().size()) - 1;
        if (given < wanted_) {
            throw EUsageError("Missing argument");
        }
        if (given > wanted_ && !repeated_) {
            throw EUsageError("Unexpected argument '" + parser_.positionalArguments().constLast().toStdString() + "'");
        }
        return true;
    }

    [[nodiscard]] QString Argument(int index) const {
        return parser_.positionalArguments().at(index + (command_.isEmpty() ? 0 : 1));
    }
    // The arguments from `index` on.
    [[nodiscard]] QStringList Arguments(int index) const {
        return parser_.positionalArguments().mid(index + (command_.isEmpty() ? 0 : 1));
    }
    [[nodiscard]] bool IsSet(const QCommandLineOption& option) const { return parser_.isSet(option); }
    // A usage error naming the option, as `shown` ("-o OUT"), when it was not given.
    void Require(const QCommandLineOption& option, const char* shown) const {
        if (!IsSet(option)) {
            throw EUsageError(std::string("Missing option ") + shown);
        }
    }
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
    bool repeated_ = false;
    std::string epilogue_;
};

QCommandLineOption outputOption(const QString& what) {
    return QCommandLineOption(QStringList{"o", "output"}, what, "OUT");
}

const QString kPaletteKinds = ".cmp, .bm, .sft, .pal, .gpl, .act, .bmp, .png";

QCommandLineOption paletteOption(const QString& what) {
    return QCommandLineOption(QStringList{"palette"}, what, "FILE");
}



// The rendering options of `new` and `add-chars`.
struct TInkOptionSet {
    const QCommandLineOption& Render;
    const QCommandLineOption& Threshold;
    const QCommandLineOption& Ramp;
    const QCommandLineOption& Outline;
    const QCommandLineOption& Shadow;

    [[nodiscard]] cli::TInkOptions Values(const TCommandLine& line) const {
        const auto value = [&line](const QCommandLineOption& option) -> std::optional<std::string> {
            return line.IsSet(option) ? std::optional<std::string>(line.Value(option).toStdString()) : std::nullopt;
        };
        return cli::TInkOptions{value(Render), value(Threshold), value(Ramp), value(Outline), value(Shadow)};
    }
    [[nodiscard]] bool AnySet(const TCommandLine& line) const {
        return line.IsSet(Render) || line.IsSet(Threshold) || line.IsSet(Ramp) || line.IsSet(Outline) ||
               line.IsSet(Shadow);
    }
};

TInkOptionSet addInkOptions(TCommandLine& line) {
    const QCommandLineOption& render = line.AddOption(
        {QStringList{"render"},
         "Draws with Qt (qt, the default) or FreeType: mono (hinted black and white), light (lightly hinted, "
         "smoothed), unhinted (smoothed) or supersampled (4 x 4).",
         "MODE"});
    const QCommandLineOption& threshold = line.AddOption(
        {QStringList{"threshold"},
         "Counts a pixel as ink from this coverage up (default 1, any trace; 128 for smoothed modes).", "LEVEL"});
    const QCommandLineOption& ramp = line.AddOption(
        {QStringList{"ramp"}, "Maps coverage onto the palette indices FIRST to LAST, edge to full ink.", "FIRST-LAST"});
    const QCommandLineOption& outline = line.AddOption(
        {QStringList{"outline"}, "Draws a one-pixel outline in this index; :8 makes it 8-connected.", "INDEX[:8]"});
    const QCommandLineOption& shadow = line.AddOption(
        {QStringList{"shadow"}, "Draws a shadow in this index at DX,DY (default 1,1) behind the glyphs.",
         "INDEX[:DX,DY]"});
    return TInkOptionSet{render, threshold, ramp, outline, shadow};
}

// ---------------------------------------------------------------------------------------------

int runInfo(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FILE", "The SFT font to describe.");
    const QCommandLineOption& json = line.AddOption({QStringList{"json"}, "Writes the description as JSON."});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    const QString path = line.Argument(0);
    const auto font = ReadInputFont(localPath(path));
    const std::string shown = path.toStdString();
    cli::WriteFontInfo(*font, shown, line.IsSet(json), cli::WriteOut);
    return EXIT_SUCCESS;
}

int runResave(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("IN", "The SFT font to read.");
    line.AddArgument("OUT", "The SFT file to write.");
    const QCommandLineOption& strict = line.AddOption(
        {QStringList{"strict"}, "Fails, writing nothing, when a game trips over the font (see 'kerravel-cli check')."});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    cli::ResaveFont(localPath(line.Argument(0)), localPath(line.Argument(1)), line.IsSet(strict));
    return EXIT_SUCCESS;
}

int runSet(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FONT", "The SFT font to change.");
    const QCommandLineOption& output = line.AddOption(outputOption("The SFT file to write."));
    const QCommandLineOption& gap = line.AddOption(
        {QStringList{"gap"}, "Sets the gap (header +8): what the pen moves beyond each character, and the lines beyond "
                             "the strip height (-65535 to 65535).", "N"});
    const QCommandLineOption& space = line.AddOption(
        {QStringList{"space"}, "Sets the space advance (header +12): how far a space and codes 9-13 move the pen, "
                               "tab stops at multiples of 8 of it (0 to 65535).", "N"});
    const QCommandLineOption& defaultChar = line.AddOption(
        {QStringList{"default-char"}, "Sets the default character (header +16): the code drawn for a code in no "
                                      "table (0 to 255).", "CODE"});
    const QCommandLineOption& strict = line.AddOption(
        {QStringList{"strict"}, "Fails, writing nothing, when a game trips over the font (see 'kerravel-cli check')."});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    line.Require(output, "-o OUT");
    if (!line.IsSet(gap) && !line.IsSet(space) && !line.IsSet(defaultChar)) {
        throw EUsageError("Nothing to set: give --gap, --space or --default-char");
    }
    cli::TTextValuesChange change;
    if (line.IsSet(gap)) {
        change.Gap = cli::ParseWhole("--gap", line.Value(gap).toStdString(), kGapValues);
    }
    if (line.IsSet(space)) {
        change.SpaceAdvance = cli::ParseWhole("--space", line.Value(space).toStdString(), kSpaceAdvances);
    }
    if (line.IsSet(defaultChar)) {
        change.DefaultChar =
            cli::ParseWhole("--default-char", line.Value(defaultChar).toStdString(), kDefaultCharCodes);
    }
    cli::SetFontTextValues(localPath(line.Argument(0)), localPath(line.Value(output)), change, line.IsSet(strict));
    return EXIT_SUCCESS;
}

int runCheck(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArguments("FONT", "The SFT fonts to check, one or more.");
    const QCommandLineOption& json = line.AddOption({QStringList{"json"}, "Writes what was found as JSON."});
    line.SetEpilogue("\nReports what the games trip over: no character table, a default character in no table, a "
                     "cell beyond the strip, a code in two tables, a strip wider than 8192 pixels, and in a 16-bit "
                     "font a colour format other than 5-6-5 or 5-5-5, a transparent colour of 0 or one the "
                     "background is not.\n\nExit status: 0 when nothing was found, 1 when something was, 2 when "
                     "the command line is wrong or a font cannot be read.\n");
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    std::vector<cli::TCheckedFont> fonts;
    for (const QString& path : line.Arguments(0)) {
        fonts.push_back(cli::CheckFontFile(localPath(path), path.toStdString()));
    }
    for (const cli::TCheckedFont& font : fonts) {
        if (!font.Error.empty()) {
            cli::WriteError(InputErrorText(font.Path, font.Error));
        }
    }
    cli::WriteOut(line.IsSet(json) ? cli::CheckedFontsJson(fonts) : cli::CheckedFontsText(fonts));
    return cli::CheckedFontsStatus(fonts);
}

int runTemplates(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    cli::WriteOut(cli::TemplateListText());
    return EXIT_SUCCESS;
}

int runExport(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FONT", "The SFT font whose glyph strip is exported.");
    const QCommandLineOption& output = line.AddOption(outputOption("The Windows BMP file to write."));
    const QCommandLineOption& palette =
        line.AddOption(paletteOption("Shows an 8-bit font in the palette of this file (" + kPaletteKinds + ")."));
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    line.Require(output, "-o OUT");
    const TPalette colours =
        line.IsSet(palette) ? cli::LoadPaletteNoted(localPath(line.Value(palette))) : DefaultPalette();
    cli::ExportFont(localPath(line.Argument(0)), localPath(line.Value(output)), colours);
    return EXIT_SUCCESS;
}

int runImport(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FONT", "The SFT font whose glyph strip is replaced.");
    line.AddArgument("IMAGE", "The edited strip: a BMP or PNG image of exactly the strip's size.");
    const QCommandLineOption& output = line.AddOption(outputOption("The SFT file to write."));
    const QCommandLineOption& palette = line.AddOption(paletteOption(
        "Maps the colours of an RGB image of an 8-bit font onto the palette of this file (" + kPaletteKinds +
        "), as export shows them."));
    line.SetEpilogue("\nAn indexed image keeps its indices; an RGB image's colours must all be in the palette. A "
                     "16-bit font takes every pixel's colour as 5-6-5.\n");
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    line.Require(output, "-o OUT");
    const TPalette colours =
        line.IsSet(palette) ? cli::LoadPaletteNoted(localPath(line.Value(palette))) : DefaultPalette();
    const std::string imagePath = localPath(line.Argument(1));
    cli::ImportFont(
        localPath(line.Argument(0)),
        [&imagePath](const TStripSize& strip) {
            return ReadInput(imagePath, [&] { return ReadStripImage(imagePath, strip); });
        },
        localPath(line.Value(output)), colours);
    return EXIT_SUCCESS;
}

int runPalette(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FILE",
                     "A palette source: CMP colormap, BM image, SFT font, PaintShop, GIMP or Photoshop palette, raw "
                     "768-byte .pal, or an indexed BMP or PNG image.");
    const QCommandLineOption& output = line.AddOption(outputOption("The PaintShop palette to write."));
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    line.Require(output, "-o OUT");
    cli::WriteNote(cli::ConvertPalette(localPath(line.Argument(0)), localPath(line.Value(output))));
    return EXIT_SUCCESS;
}

int runSizes(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FONT", "A font file, or the name of an installed family.");
    const QCommandLineOption& face =
        line.AddOption({QStringList{"face"}, "The face in a font collection file (default 0).", "N"});
    const QCommandLineOption& bold = line.AddOption({QStringList{"bold"}, "The family's bold face."});
    const QCommandLineOption& italic = line.AddOption({QStringList{"italic"}, "The family's italic face."});
    const QCommandLineOption& codePage = line.AddOption(
        {QStringList{"codepage"}, "Judges the face by the characters of this code page (default 1252).", "CP"});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    const std::int32_t page =
        line.IsSet(codePage) ? cli::ParseCodePage(line.Value(codePage).toStdString()) : kDefaultCodePage;
    const QString given = line.Argument(0);
    TChosenFont font{given.toStdString(), 12, line.IsSet(bold), line.IsSet(italic)};
    // A path names a file, which must be there; anything else is a family.
    const QFileInfo info(given);
    if (info.isFile() || given.contains('/') || QStringList{"ttf", "otf", "ttc", "otb", "pcf", "pfb"}.contains(
                                                    info.suffix().toLower())) {
        if (!info.isFile()) {
            throw ECannotOpen(localPath(info.fileName()));
        }
        font.File = localPath(given);
    }
    if (line.IsSet(face)) {
        font.FaceIndex = cli::ParseFace(line.Value(face).toStdString());
    }
    cli::WriteOut(cli::FaceSizesText(FreeTypeFaceSizes(font, page), font.File.empty() ? font.Name : std::string()));
    return EXIT_SUCCESS;
}

int runNew(const QStringList& arguments, TCommandLine& line, int& argc, char** argv) {
    line.AddArgument("TEMPLATE", "A template index 0-14 or file name (see 'kerravel-cli templates').");
    const QCommandLineOption& output =
        line.AddOption(outputOption("The SFT file to write (default: the template's file name, here)."));
    const QCommandLineOption& family =
        line.AddOption({QStringList{"font"}, "The font family (default: the editor's chosen font).", "FAMILY"});
    const QCommandLineOption& fontFile =
        line.AddOption({QStringList{"font-file"}, "Draws with the font in this file.", "FILE"});
    const QCommandLineOption& faceIndex =
        line.AddOption({QStringList{"face"}, "The face of a font collection file (default 0).", "N"});
    const QCommandLineOption& size =
        line.AddOption({QStringList{"size"}, "The font size (default: the editor's chosen size).", "POINTS"});
    const QCommandLineOption& bold = line.AddOption({QStringList{"bold"}, "Draws in bold."});
    const QCommandLineOption& italic = line.AddOption({QStringList{"italic"}, "Draws in italics."});
    const QCommandLineOption& color =
        line.AddOption({QStringList{"color"}, "The palette index of the glyphs (default 255).", "INDEX"});
    const QCommandLineOption& palette =
        line.AddOption(paletteOption("Takes the palette from this file (" + kPaletteKinds + ")."));
    const QCommandLineOption& includePalette =
        line.AddOption({QStringList{"include-palette"}, "Stores the palette in the font."});
    const QCommandLineOption& bits = line.AddOption(
        {QStringList{"bits"},
         "8 (the default) or 16: the 16-bit variant of templates 0 to 5 that the games' 3D modes load, 5-6-5.",
         "8|16"});
    const QCommandLineOption& key = line.AddOption(
        {QStringList{"key"}, "The colour key of a 16-bit font, its background: 0xRRRR or decimal, not 0 (default 0x0001).",
         "KEY"});
    const QCommandLineOption& settingsFile = line.AddOption(
        {QStringList{"settings"}, "Reads the chosen font from this INI file instead of the user's settings.",
         "FILE.ini"});
    const QCommandLineOption& substitute = line.AddOption(
        {QStringList{"substitute"},
         "Draws with the nearest installed face when the font asked for is not installed (the editor's chosen font, "
         "used without --font or --font-file, always is)."});
    const QCommandLineOption& strict = line.AddOption(
        {QStringList{"strict"},
         "Fails, writing nothing, when a character is missing, ink is cut off, the face is a substitute or the "
         "colour cannot be seen, or when a game trips over the font (see 'kerravel-cli check')."});
    const QCommandLineOption& metricHeight = line.AddOption(
        {QStringList{"metric-height"}, "Keeps the strip at the font's ascent plus descent, cutting ink beyond it."});
    const QCommandLineOption& fitCells =
        line.AddOption({QStringList{"fit-cells"}, "Widens each cell to hold ink that overhangs it."});
    const QCommandLineOption& missingBox = line.AddOption(
        {QStringList{"missing-box"}, "Draws the face's missing-glyph box for characters it lacks."});
    const TInkOptionSet ink = addInkOptions(line);
    const QCommandLineOption& json =
        line.AddOption({QStringList{"json"}, "Writes what the render reports as JSON."});
    const QCommandLineOption& saveRecipe = line.AddOption(
        {QStringList{"save-recipe"}, "Writes the recipe of the font made, for 'kerravel-cli build'.", "FILE"});
    const QCommandLineOption& codePage =
        line.AddOption({QStringList{"codepage"}, QString::fromStdString(cli::CodePageHelp()), "CP"});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    cli::TNewOptions options;
    options.Template = line.Argument(0).toStdString();
    const auto value = [&line](const QCommandLineOption& option, bool path = false) -> std::optional<std::string> {
        if (!line.IsSet(option)) {
            return std::nullopt;
        }
        return path ? localPath(line.Value(option)) : line.Value(option).toStdString();
    };
    options.Output = value(output, true);
    options.Font = value(family);
    options.FontFile = value(fontFile, true);
    options.Face = value(faceIndex);
    options.Size = value(size);
    options.Color = value(color);
    options.Palette = value(palette, true);
    options.Ink = ink.Values(line);
    options.Codepage = value(codePage);
    options.SaveRecipe = value(saveRecipe, true);
    options.Bits = value(bits);
    options.Key = value(key);
    options.Bold = line.IsSet(bold);
    options.Italic = line.IsSet(italic);
    options.IncludePalette = line.IsSet(includePalette);
    options.MetricHeight = line.IsSet(metricHeight);
    options.FitCells = line.IsSet(fitCells);
    options.MissingBox = line.IsSet(missingBox);
    options.Substitute = line.IsSet(substitute);
    options.Strict = line.IsSet(strict);
    options.Json = line.IsSet(json);
    TFontJob job = cli::NewFontJob(options);

    // Rendering needs a GUI application but never a screen: the offscreen platform draws the same
    // glyphs, starts faster and cannot fail on an unreachable display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Made before the store is read: on Windows QSettings turns stored "@Variant(...)" values into
    // objects, and some of them (a bitmap) abort a program that has no GUI application yet.
    QGuiApplication app(argc, argv);

    // The store is read only for what the command line leaves open.
    std::optional<TSettings> settings;
    std::vector<std::string> printed;
    if (cli::NewFontNeedsSettings(options)) {
        settings.emplace();
        const auto store = CreateSettingsStore(line.Value(settingsFile));
        LoadSettings(*settings, *store);
        if (!store->Warning().empty()) {
            printed.push_back(store->Warning());
            cli::WriteError("Warning: " + store->Warning());
        }
    }
    cli::ChooseNewFontFace(job, options, settings ? &*settings : nullptr, [&options](const std::string& file) {
        return FreeTypeFaceNames(file, options.Face ? cli::ParseFace(*options.Face) : 0).Family;
    });
    const std::unique_ptr<TTextRenderer> renderer = MakeTextRenderer(job.Request.Mode);
    cli::FinishNewFont(job, options, *renderer, printed);
    return EXIT_SUCCESS;
}

int runAddChars(const QStringList& arguments, TCommandLine& line, int& argc, char** argv) {
    line.AddArgument("FONT", "The SFT font to add characters to.");
    const QCommandLineOption& output = line.AddOption(outputOption("The SFT file to write."));
    const QCommandLineOption& codes =
        line.AddOption({QStringList{"codes"}, "The codes to add, as in '138-159, 165, 185' (0 to 255).", "RANGES"});
    const QCommandLineOption& family =
        line.AddOption({QStringList{"font"}, "Draws the new characters in this font family.", "FAMILY"});
    const QCommandLineOption& fontFile =
        line.AddOption({QStringList{"font-file"}, "Draws the new characters with the font in this file.", "FILE"});
    const QCommandLineOption& empty = line.AddOption(
        {QStringList{"empty"}, "Adds empty cells this many pixels wide, to draw by hand, instead of drawing.", "WIDTH"});
    const QCommandLineOption& size =
        line.AddOption({QStringList{"size"}, "The font size (default: the editor's chosen size).", "POINTS"});
    const QCommandLineOption& bold = line.AddOption({QStringList{"bold"}, "Draws in bold."});
    const QCommandLineOption& italic = line.AddOption({QStringList{"italic"}, "Draws in italics."});
    const QCommandLineOption& codePage =
        line.AddOption({QStringList{"codepage"}, QString::fromStdString(cli::CodePageHelp()), "CP"});
    const QCommandLineOption& replace =
        line.AddOption({QStringList{"replace"}, "Draws codes the font has already anew instead of refusing them."});
    const QCommandLineOption& baseline = line.AddOption(
        {QStringList{"baseline"}, "The row of the strip the new glyphs stand on, 0 at the top (default: the row the "
                                  "font's own digits and capitals stand on).", "ROW"});
    const QCommandLineOption& color =
        line.AddOption({QStringList{"color"}, "The palette index of the new glyphs (default 255).", "INDEX"});
    const QCommandLineOption& palette = line.AddOption(paletteOption(
        "Takes the colours from this file (" + kPaletteKinds + ") instead of the font's own or the default."));
    const QCommandLineOption& settingsFile = line.AddOption(
        {QStringList{"settings"}, "Reads the chosen size from this INI file instead of the user's settings.",
         "FILE.ini"});
    const QCommandLineOption& substitute = line.AddOption(
        {QStringList{"substitute"}, "Draws with the nearest installed face when the font asked for is not installed."});
    const QCommandLineOption& skipPresent = line.AddOption(
        {QStringList{"skip-present"}, "Adds only the codes the font lacks, saying which it skipped."});
    const TInkOptionSet ink = addInkOptions(line);
    line.SetEpilogue("\nDraw the new characters with the rendering options the font was made with, so that they "
                     "match its own.\n");
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    line.Require(output, "-o OUT");
    line.Require(codes, "--codes RANGES");
    if (line.IsSet(replace) && line.IsSet(skipPresent)) {
        throw EUsageError("--replace and --skip-present cannot be used together");
    }
    if (line.IsSet(empty) && ink.AnySet(line)) {
        throw EUsageError("--empty draws nothing: it takes no rendering options");
    }
    if (line.IsSet(family) && line.IsSet(fontFile)) {
        throw EUsageError("--font and --font-file cannot be used together");
    }
    if (line.IsSet(empty) && (line.IsSet(family) || line.IsSet(fontFile))) {
        throw EUsageError("--empty draws nothing: it cannot be used with --font or --font-file");
    }
    if (!line.IsSet(empty) && !line.IsSet(family) && !line.IsSet(fontFile)) {
        throw EUsageError("Missing option --font-file FILE, --font FAMILY or --empty WIDTH");
    }
    cli::TAddCharsJob job;
    job.InPath = localPath(line.Argument(0));
    job.OutPath = localPath(line.Value(output));
    job.AcceptSubstitute = line.IsSet(substitute);
    TAddCharsRequest& request = job.Request;
    request.Codes = cli::ParseCodes(line.Value(codes).toStdString());
    request.Replace = line.IsSet(replace);
    request.SkipPresent = line.IsSet(skipPresent);
    request.Choices = cli::ParseInkOptions(ink.Values(line));
    if (line.IsSet(codePage)) {
        request.CodePage = cli::ParseCodePage(line.Value(codePage).toStdString());
    }
    if (line.IsSet(empty)) {
        request.EmptyWidth = cli::ParseWhole("--empty", line.Value(empty).toStdString(), kEmptyWidths);
    }
    if (line.IsSet(baseline)) {
        request.Baseline = cli::ParseWhole("--baseline", line.Value(baseline).toStdString(), kBaselineRows);
    }
    if (line.IsSet(color)) {
        request.SelectedColor = cli::ParseColor(line.Value(color).toStdString());
    }
    std::optional<std::int32_t> points;
    if (line.IsSet(size)) {
        points = cli::ParseSize(line.Value(size).toStdString());
    }
    if (line.IsSet(palette)) {
        job.Palette = cli::LoadPaletteNoted(localPath(line.Value(palette)));
    }

    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (!line.IsSet(empty)) {
        TChosenFont font;
        font.Bold = line.IsSet(bold);
        font.Italic = line.IsSet(italic);
        if (points) {
            font.Size = *points;
        } else {
            TSettings settings;
            const auto store = CreateSettingsStore(line.Value(settingsFile));
            LoadSettings(settings, *store);
            if (!store->Warning().empty()) {
                cli::WriteError("Warning: " + store->Warning());
            }
            font.Size = settings.FontSize;
        }
        if (line.IsSet(fontFile)) {
            font.File = localPath(line.Value(fontFile));
            font.Name = FreeTypeFamilyOfFile(font.File);
        } else {
            font.Name = line.Value(family).toStdString();
        }
        request.Font = font;
    }
    const std::unique_ptr<TTextRenderer> renderer = MakeTextRenderer(request.Choices.Mode);
    for (const std::string& problem : ReportLines(cli::AddCharactersToFile(job, *renderer))) {
        cli::WriteError("Warning: " + problem);
    }
    return EXIT_SUCCESS;
}

int runRemoveChars(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FONT", "The SFT font to remove characters from.");
    const QCommandLineOption& output = line.AddOption(outputOption("The SFT file to write."));
    const QCommandLineOption& codes =
        line.AddOption({QStringList{"codes"}, "The codes to remove, as in '138-159, 165, 185' (0 to 255).", "RANGES"});
    const QCommandLineOption& codePage = line.AddOption(
        {QStringList{"codepage"}, "Names the characters in messages as this code page has them (default 1252).",
         "CP"});
    const QCommandLineOption& force = line.AddOption(
        {QStringList{"force"}, "Removes the font's default character too, which the games draw for every character "
                               "the font lacks."});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    line.Require(output, "-o OUT");
    line.Require(codes, "--codes RANGES");
    const std::vector<std::uint8_t> removed = cli::ParseCodes(line.Value(codes).toStdString());
    const std::int32_t page =
        line.IsSet(codePage) ? cli::ParseCodePage(line.Value(codePage).toStdString()) : kDefaultCodePage;
    cli::RemoveCharactersFromFile(localPath(line.Argument(0)), localPath(line.Value(output)), removed, page,
                                  line.IsSet(force));
    return EXIT_SUCCESS;
}

int runBuild(const QStringList& arguments, TCommandLine& line, int& argc, char** argv) {
    line.AddArgument("RECIPE", "The recipe that describes the fonts to make.");
    const QCommandLineOption& output =
        line.AddOption({QStringList{"o", "output"}, "Writes the fonts into this folder instead of the recipe's.", "DIR"});
    const QCommandLineOption& jobs = line.AddOption(
        {QStringList{"jobs"}, "Makes up to N fonts at the same time (default: one per processor, at most 8).", "N"});
    const QCommandLineOption& json =
        line.AddOption({QStringList{"json"}, "Writes what became of every font as JSON."});
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    cli::TBuildOptions options;
    options.Recipe = localPath(line.Argument(0));
    if (line.IsSet(output)) {
        options.Output = localPath(line.Value(output));
    }
    if (line.IsSet(jobs)) {
        options.Jobs = line.Value(jobs).toStdString();
    }
    options.Json = line.IsSet(json);
    cli::TBuildPlan plan = cli::PlanBuild(options);
    // Qt draws only with a GUI application, on this thread.
    std::optional<QGuiApplication> app;
    if (cli::BuildNeedsQt(plan)) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app.emplace(argc, argv);
    }
    return cli::RunBuild(plan, options, MakeTextRenderer);
}

int runDiff(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("A", "The SFT font to compare with, such as the game's original.");
    line.AddArgument("B", "The SFT font compared with it.");
    const QCommandLineOption& json = line.AddOption({QStringList{"json"}, "Writes the differences as JSON."});
    const QCommandLineOption& codePage = line.AddOption(
        {QStringList{"codepage"}, "Names the characters as this code page has them (default 1252).", "CP"});
    line.SetEpilogue("\nExit status: 0 when the fonts are the same, 1 when they differ, 2 when the command line is "
                     "wrong or a font cannot be read.\n");
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    const std::int32_t page =
        line.IsSet(codePage) ? cli::ParseCodePage(line.Value(codePage).toStdString()) : kDefaultCodePage;
    const auto a = ReadInputFont(localPath(line.Argument(0)));
    const auto b = ReadInputFont(localPath(line.Argument(1)));
    const TFontComparison comparison = CompareFonts(*a, *b);
    const std::string pathA = line.Argument(0).toStdString();
    const std::string pathB = line.Argument(1).toStdString();
    cli::WriteOut(line.IsSet(json) ? cli::FontDiffJson(comparison, pathA, pathB)
                                   : cli::FontDiffText(comparison, pathA, pathB, page));
    return comparison.Identical() ? EXIT_SUCCESS : kExitDifferent;
}

int runSample(const QStringList& arguments, TCommandLine& line, int& /*argc*/, char** /*argv*/) {
    line.AddArgument("FONT", "The SFT font to draw the text in.");
    const QCommandLineOption& text = line.AddOption(
        {QStringList{"text"}, "The text, in UTF-8; each line break starts a new line.", "TEXT"});
    const QCommandLineOption& output = line.AddOption(outputOption("The PNG file to write."));
    const QCommandLineOption& codePage = line.AddOption(
        {QStringList{"codepage"}, "Reads the text as the bytes of this code page (default 1252).", "CP"});
    const QCommandLineOption& wrap = line.AddOption(
        {QStringList{"wrap"}, "Breaks the lines at whitespace to fit this many pixels, as the games wrap text.", "W"});
    const QCommandLineOption& center =
        line.AddOption({QStringList{"center"}, "Centres each line in this many pixels, as the games do.", "W"});
    const QCommandLineOption& scale =
        line.AddOption({QStringList{"scale"}, "Draws each pixel as a square of N x N (1 to 16, default 1).", "N"});
    const QCommandLineOption& palette =
        line.AddOption(paletteOption("Shows an 8-bit font in the palette of this file (" + kPaletteKinds +
                                     ") instead of its own or the built-in one."));
    line.SetEpilogue("\nThe picture is what the games draw: the header's gap after each character, its space advance "
                     "for whitespace, its default character for a code in no table. What the code page or the font "
                     "lacks is said on standard error.\n");
    if (!line.Parse(arguments)) {
        return EXIT_SUCCESS;
    }
    line.Require(text, "--text TEXT");
    line.Require(output, "-o OUT");
    cli::TSampleJob job;
    job.FontPath = localPath(line.Argument(0));
    job.OutPath = localPath(line.Value(output));
    job.Text = line.Value(text).toStdU32String();
    if (line.IsSet(codePage)) {
        job.CodePage = cli::ParseCodePage(line.Value(codePage).toStdString());
    }
    if (line.IsSet(wrap)) {
        job.Options.WrapWidth = cli::ParseSampleWidth("--wrap", line.Value(wrap).toStdString());
    }
    if (line.IsSet(center)) {
        job.Options.CenterWidth = cli::ParseSampleWidth("--center", line.Value(center).toStdString());
    }
    if (line.IsSet(scale)) {
        job.Scale = cli::ParseScale(line.Value(scale).toStdString());
    }
    if (line.IsSet(palette)) {
        job.Palette = cli::LoadPaletteNoted(localPath(line.Value(palette)));
    }
    cli::DrawSample(job, PngOfPicture);
    return EXIT_SUCCESS;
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
    {"set", "Sets an SFT font's gap, space advance and default character.", runSet, false},
    {"templates", "Lists the game font templates.", runTemplates, false},
    {"new", "Makes a new SFT font from a template and an installed font.", runNew, true},
    {"add-chars", "Adds characters to an SFT font, drawn from a font or as empty cells.", runAddChars, true},
    {"remove-chars", "Removes characters from an SFT font.", runRemoveChars, false},
    {"export", "Writes an SFT font's glyph strip as a Windows BMP.", runExport, false},
    {"import", "Replaces an SFT font's glyph strip by an edited BMP or PNG image of it.", runImport, false},
    {"palette", "Writes the palette of a palette source as a PaintShop palette.", runPalette, false},
    {"build", "Makes every font of a recipe.", runBuild, true},
    {"sizes", "Lists the sizes a face draws best at.", runSizes, false},
    {"diff", "Lists how one SFT font differs from another, character by character.", runDiff, false},
    {"check", "Reports what the games trip over in SFT fonts.", runCheck, false},
    {"sample", "Draws text in an SFT font as the games draw it, as a PNG image.", runSample, false},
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
        name.append(14 - name.size(), ' ');
        text += "  " + name + command.Description + "\n";
    }
    text += "\nEach command has its own --help.\n";
    return text;
}

// A usage error says what was wrong and which help to read; the whole help would bury the message.
std::string helpHint(const TCommand* command) {
    const std::string name = command ? std::string(command->Name) + " " : std::string();
    return "Try 'kerravel-cli " + name + "--help'.";
}

// `command` is null when the first argument names none: the tool itself then answers.
int run(int& argc, char** argv, const TCommand* command) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    TCommandLine line(command ? QString::fromLatin1(command->Name) : QString(),
                      command ? command->Description : "Works on LucasArts SFT fonts without a window.");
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
    // diff answers 1 for "they differ" and check for "something found", so they fail with 2, as
    // diff(1) does.
    const int failed =
        command != nullptr && (command->Run == runDiff || command->Run == runCheck) ? kExitUsage : kExitFailed;
    try {
        return run(argc, argv, command);
    } catch (const EUsageError& e) {
        cli::WriteError(std::string(e.what()));
        cli::WriteError(helpHint(command));
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        cli::WriteError(EOutOfMemory().what());
    } catch (const std::exception& e) {
        cli::WriteError(e.what());
    }
    return failed;
}
