#pragma once
// The editor's document commands without a window. Everything the user is asked goes through
// TUserDialogs, everything the window must redraw through TEditorView, and every command runs
// through RunCommand, the one place where errors become messages.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kerravel_characters.h"
#include "kerravel_compare.h"
#include "kerravel_game_check.h"
#include "kerravel_history.h"
#include "kerravel_palette.h"
#include "kerravel_preview.h"
#include "kerravel_registry.h"
#include "kerravel_render.h"
#include "kerravel_rendering.h"
#include "kerravel_report.h"
#include "kerravel_strip_image.h"
#include "kerravel_template_font.h"
#include "kerravel_workbench.h"
#include "lec_files.h"

namespace kerravel {

// A file dialog. Filter is "description|pattern" pairs joined by "|"; a pattern of several kinds
// joins them by ";" ("*.cmp;*.bm").
struct TFileRequest {
    std::string Title;
    std::string Filter;
    std::string Folder;         // empty: the dialog's own choice
    std::string DefaultSuffix;  // added to a typed name without extension
    std::string FileName;       // proposed name
};

enum class TConfirmAnswer { Yes, No, Cancel };

// What the New Font dialog chose.
struct TTemplateChoice {
    std::int32_t TemplateIndex = 0;
    std::int32_t CodePage = kDefaultCodePage;
    // 16: the template's 16-bit variant, on that colour key.
    std::int32_t BitsPerPixel = 8;
    std::uint16_t ColourKey = kDefaultColourKey;
};

// A Width typed into the Font Information dialog's grid, made a step of the document: the document
// as it now is, to be shown again, or null when the width was refused (the user has been told).
using TWidthEdit = std::function<const TSFTFile*(std::uint16_t code, std::int32_t width)>;
// The header's text values changed in that dialog, made a step the same way.
using TTextValuesEdit = std::function<const TSFTFile*(const TTextValues& values)>;

// A choice of one entry of a list.
struct TListRequest {
    std::string Title;
    std::string Prompt;
    std::vector<std::string> Items;
};

// The faces of a font file, or why it has none.
struct TFaceList {
    std::vector<TFaceNames> Faces;
    std::string Problem;
};

// What the font and rendering dialogs ask while they are open. Nothing here throws: what goes wrong
// comes back as its message, for the dialog to show.
class TFontLookup {
public:
    virtual ~TFontLookup() = default;
    [[nodiscard]] virtual TFaceList FacesOf(const std::string& path) = 0;
    // The line under the size in the font chooser (SizeHintText), or why the face cannot be drawn.
    [[nodiscard]] virtual std::string SizeHint(const TChosenFont& font) = 0;
    // The preview characters in the chosen font and colour, drawn in every mode with the choices.
    [[nodiscard]] virtual TRenderingPreview PreviewRendering(const TRenderChoices& choices) = 0;
};

// What the Add Characters dialog starts from.
struct TAddCharsDialog {
    const TSFTFile& Document;
    TAddCharsRequest Proposal;  // the editor's font, code page and colour; no codes yet
    // What a request would add, beside some of the document's own glyphs; none when it cannot be
    // drawn (the user has been told why).
    std::function<std::optional<TPreview>(const TAddCharsRequest&)> Preview;
    // What the face chooser asks while it is open.
    TFontLookup& Lookup;
};

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // The chosen path, or none when cancelled.
    [[nodiscard]] virtual std::optional<std::string> OpenFileName(const TFileRequest& request) = 0;
    [[nodiscard]] virtual std::optional<std::string> SaveFileName(const TFileRequest& request) = 0;
    // Caption "Kerravel", no icon, OK.
    virtual void ShowMessage(const std::string& text) = 0;
    // Caption "Confirm", information icon, Yes/No/Cancel.
    [[nodiscard]] virtual TConfirmAnswer Confirm(const std::string& text) = 0;
    // Caption "Warning", warning icon, OK.
    virtual void ShowWarning(const std::string& text) = 0;
    // The application's error report: caption "Kerravel", error icon, OK.
    virtual void ShowError(const std::string& text) = 0;
    // The font dialog: an installed face, or a font file and its face; it offers faces for glyphs of
    // the code page, and a sample of them.
    [[nodiscard]] virtual std::optional<TChosenFont> ChooseFont(const TChosenFont& current, TFontLookup& lookup,
                                                                std::int32_t codePage) = 0;
    // The Rendering dialog, with its live preview.
    [[nodiscard]] virtual std::optional<TRenderChoices> ChooseRendering(const TRenderChoices& current,
                                                                        TFontLookup& lookup) = 0;
    // The index of the entry chosen, or none when cancelled.
    [[nodiscard]] virtual std::optional<std::int32_t> PickFromList(const TListRequest& request) = 0;
    // The New Font dialog, opened on that code page: the chosen template and page, or none when
    // cancelled.
    [[nodiscard]] virtual std::optional<TTemplateChoice> ChooseTemplate(std::int32_t codePage) = 0;
    // The Font Information dialog, opened on the selected character's row, with the rows and lines of
    // the report marked; the character selected in it when it closed, if any. Each code's character
    // is the one it stands for in the page; each width typed into it goes through `editWidth`, each
    // change of the gap, the space advance or the default character through `editValues`.
    [[nodiscard]] virtual std::optional<TCharRef> ShowFontInfo(const TSFTFile& document, const TCharRef& selected,
                                                               const TRenderReport& report, std::int32_t codePage,
                                                               const TWidthEdit& editWidth,
                                                               const TTextValuesEdit& editValues) = 0;
    virtual void ShowAbout() = 0;
    // Edit > Add Characters...: the characters to add and how, or none when cancelled.
    [[nodiscard]] virtual std::optional<TAddCharsRequest> ChooseCharactersToAdd(const TAddCharsDialog& dialog) = 0;
    // Edit > Remove Characters...: the codes to remove, or none when cancelled.
    [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> ChooseCharactersToRemove(const TSFTFile& document,
                                                                                          std::int32_t codePage) = 0;
};

// What the editor needs of the desktop: where the program and its installed documentation lie,
// and opening a file or link with the program the system associates with it.
class TDesktop {
public:
    virtual ~TDesktop() = default;
    [[nodiscard]] virtual std::string ProgramFolder() = 0;
    // Where an installed program's manual lies; empty when there is no such place.
    [[nodiscard]] virtual std::string DocumentationFolder() = 0;
    // False when no program could be started for it.
    virtual bool OpenDocument(const std::string& path) = 0;
    virtual void OpenUrl(const std::string& url) = 0;
};

// What the editor needs of the fonts of this computer.
class TFontTools {
public:
    virtual ~TFontTools() = default;
    // The renderer of a mode; asked once for each mode the editor draws in, and kept.
    [[nodiscard]] virtual std::unique_ptr<TTextRenderer> MakeRenderer(TRenderMode mode) = 0;
    // Face `index` of a font file; throws for a file that is no font or holds no such face.
    [[nodiscard]] virtual TFaceNames FaceNames(const std::string& path, std::int32_t index) = 0;
    // Measured on the characters of the code page.
    [[nodiscard]] virtual TFaceSizeHints FaceSizes(const TChosenFont& font, std::int32_t codePage) = 0;
};

// What the window must show again.
// ViewSettings: the cell grid, the sample text, its background or the zoom.
enum class TEditorChange {
    Title,
    Picture,
    Palette,
    Status,
    RecentFiles,
    Report,
    Notice,
    Selection,
    Comparison,
    ViewSettings
};

// Told after the editor changed what the window shows, once for each change.
class TEditorView {
public:
    virtual ~TEditorView() = default;
    virtual void EditorChanged(TEditorChange /*what*/) {}
};

struct TPlacement {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// The stored placement, at least the design size and at most the screen's (available) size, made
// fit for a screen of that size and written back into the settings. The right and bottom clamps
// come last, so on a screen smaller than the design size the window starts off its left/top.
// On a first start the window is centred instead, at 60 % of the screen's width and 65 % of its
// height, at least the first-start size where the screen has room for it.
TPlacement ClampPlacement(TSettings& settings, std::int32_t screenWidth, std::int32_t screenHeight);
constexpr std::int32_t kFirstStartWidth = 900;
constexpr std::int32_t kFirstStartHeight = 600;

// The error report's text: "." appended when the last character sorts after ".".
[[nodiscard]] std::string ErrorReportText(const std::string& message);

extern const char* const kFontFilter;
extern const char* const kPaletteFilter;
extern const char* const kBitmapFilter;
extern const char* const kStripImageFilter;
extern const char* const kHelpFileName;
extern const char* const kRecipeFilter;

class TEditor : public TFontLookup {
public:
    TEditor(TSettings& settings, TUserDialogs& dialogs, TFontTools& fonts, TDesktop& desktop);
    TEditor(const TEditor&) = delete;
    TEditor& operator=(const TEditor&) = delete;

    void SetView(TEditorView* view) { view_ = view; }

    // Runs one command; false when an error ended it (the user has been told).
    bool RunCommand(const std::function<void()>& command);

    // The state a window shows; only the commands below change it.
    [[nodiscard]] const TSFTFile* CurrentSFT() const { return edited_.Document(); }
    [[nodiscard]] const TPalette& Palette() const { return palette_; }
    [[nodiscard]] std::int32_t SelectedColor() const { return selectedColor_; }
    // Follows the undo history: undoing back to the state last saved clears it.
    [[nodiscard]] bool Modified() const { return history_.Modified(); }
    [[nodiscard]] const TChosenFont& Font() const { return font_; }
    // The shown picture; only a completed preview replaces it.
    [[nodiscard]] const std::optional<TPreview>& Picture() const { return picture_; }
    [[nodiscard]] const std::string& PaletteSource() const { return paletteSource_; }
    [[nodiscard]] const std::string& Title() const { return title_; }
    [[nodiscard]] std::string FontStatus() const { return ChosenFontText(font_); }
    // What the last render of a template font differs in from what was asked; empty for a font
    // from a file.
    [[nodiscard]] const TRenderReport& RenderReport() const { return report_; }
    [[nodiscard]] const TRenderOptions& RenderOptions() const { return choices_.Options; }
    [[nodiscard]] const TRenderChoices& RenderChoices() const { return choices_; }
    // The file the palette was loaded from; empty for the built-in one.
    [[nodiscard]] const std::string& PalettePath() const { return palettePath_; }
    // Which character each byte code of the document stands for.
    [[nodiscard]] std::int32_t CodePage() const { return codePage_; }
    // Where Save writes: the path the document was last opened from or saved to; empty for a
    // template document never saved.
    [[nodiscard]] const std::string& SavePath() const { return savePath_; }
    // What the last command did, for the status bar.
    [[nodiscard]] const std::string& Notice() const { return notice_; }
    // The character picked in the strip or in the Font Information dialog.
    [[nodiscard]] const TCharRef& SelectedChar() const { return selectedChar_; }
    // The window reads the settings here and changes them through the commands below, which tell it.
    [[nodiscard]] const TSettings& Settings() const { return settings_; }
    // The window's place on a screen of that size (ClampPlacement), kept in the settings.
    [[nodiscard]] TPlacement PlaceWindow(std::int32_t screenWidth, std::int32_t screenHeight);
    void SetCellGrid(bool on);
    void SetSampleText(bool on);
    void SetSampleBackground(std::int32_t index);
    void SetSampleWrap(std::int32_t width);
    void SetSampleCenter(std::int32_t width);
    void SetSampleMarks(bool on);
    void SetZoom(std::int32_t zoom);

    // The window's creation, after its placement: palette, font, recent list, no document.
    void FormCreate();
    // The window closes: its normal placement (kept from the start when maximized) and the font
    // go back into the settings, and the document is released.
    void FormClose(bool maximized, const TPlacement& normalPlacement);

    void NewFont();
    void OpenFont();
    // Reads the file first, so a failed read keeps the document that was open.
    void LoadFont(const std::string& path);
    // True when the caller may go on: No, or Yes and the font was saved. Cancel, or Yes and a
    // cancelled save dialog, stop the caller; a failed save throws, and so ends the caller too.
    [[nodiscard]] bool ConfirmSave();
    // Writes to SavePath without asking; Save As when there is none.
    void SaveFont();
    void SaveFontAs();
    void ChangeFont();
    void ShowInformation();
    // View > Check: what the games trip over in the document, listed in the Information dialog
    // below the report; the status bar says how many.
    void CheckForGames();
    void SelectChar(const TCharRef& ref);

    void OpenPalette();
    // A palette of fewer than 256 colours loads, and its notice is shown as a message after it.
    void LoadPalette(const std::string& path);
    // File > Built-in Palette: back to the colours the program starts with, as a palette file loads.
    void UseBuiltInPalette();
    void IncludePalette();
    // The palette entry 0..255 the user clicked becomes the colour of the glyphs. A template font
    // is composed again from the glyphs already drawn.
    void PaletteClick(std::int32_t index);
    // How glyphs fit the strip; a template font is rendered again with them.
    void SetRenderOptions(const TRenderOptions& options);
    // Edit > Rendering: the choices go into the settings, and a template font is drawn again in them
    // (composed again when only the ink changed).
    void ChooseRendering();
    void SetRenderChoices(const TRenderChoices& choices);
    // A font file dropped on the window draws from now on, in the face the user picks of a collection.
    void UseFontFile(const std::string& path);

    // The making of the current template font written down as a recipe, and a recipe's font made again.
    void SaveFontRecipe();
    void OpenFontRecipe();
    // A recipe of several fonts asks which one.
    void LoadFontRecipe(const std::string& path);

    TFaceList FacesOf(const std::string& path) override;
    std::string SizeHint(const TChosenFont& font) override;
    TRenderingPreview PreviewRendering(const TRenderChoices& choices) override;

    void UpdatePreview();
    void ExportBitmap();

    // A template font is drawn again in the code page; any other keeps its glyphs, and the page
    // names their characters and draws those added later.
    void SetCodePage(std::int32_t codePage);
    // The characters the user chooses, added to the document, which from then on is a font of its
    // own rather than the template's.
    void AddCharacters();
    // Never the last character; the default character only when the user says so.
    void RemoveCharacters();
    // The request's characters beside some of the document's own glyphs, in the current palette.
    [[nodiscard]] std::optional<TPreview> PreviewAddedCharacters(const TAddCharsRequest& request);

    // Every change to the document is a step that can be undone and redone.
    void Undo();
    void Redo();
    [[nodiscard]] bool CanUndo() const { return history_.CanUndo(); }
    [[nodiscard]] bool CanRedo() const { return history_.CanRedo(); }
    [[nodiscard]] std::string UndoText() const { return history_.UndoText(); }
    [[nodiscard]] std::string RedoText() const { return history_.RedoText(); }

    // Paints the strip's pixels at these points in the selected colour, or with `background` in
    // the strip's background (BackgroundValue: index 0, black, or a 16-bit font's colour key).
    // `continues` joins the points to the step before, the same drag.
    // False when no pixel changed: then there is no step, and nothing for the drag to join.
    bool PaintPixels(const std::vector<TStripPoint>& points, bool background, bool continues = false);
    // A character's cell made that wide, the strip laid out again; `continues` as for the pixels.
    void SetCharacterWidth(std::uint16_t code, std::int32_t width, bool continues = false);
    // The header's gap, space advance and default character; on a template font they stay over a
    // fresh render, as the hand edits do. Each value changed must lie within kGapValues,
    // kSpaceAdvances and kDefaultCharCodes.
    void SetTextValues(const TTextValues& values);
    // A character's ink moved `dx` pixels right (left when negative) inside its cell.
    void ShiftCharacterInk(std::uint16_t code, std::int32_t dx);
    // The strip's pixels from an edited image of it (see StripPixelsFromImage), in the shown palette.
    void ImportStrip(const TStripImage& image);
    // File > Import Strip Image: the file asked for, decoded by `read` (the platform's image
    // readers, which refuse an image not of the strip's size before decoding it), then imported
    // as one step.
    void OpenStripImage(const std::function<TStripImage(const std::string&, const TStripSize&)>& read);
    // The hand edits on the document, and those a render left aside since their cells changed size;
    // Drop Edits Aside forgets the latter (a step of its own, that leaves the font as it is).
    [[nodiscard]] const TGlyphEdits& GlyphEdits() const { return edited_.Edits(); }
    [[nodiscard]] const TGlyphEdits& AsideEdits() const { return edited_.Aside(); }
    [[nodiscard]] std::vector<std::string> AsideEditLines() const { return kerravel::AsideEditLines(edited_.Aside(), codePage_); }
    void DropAsideEdits();

    // View > Compare With: another font (typically the game's original) set beside the document
    // until it is closed or another is chosen. A font that cannot be read keeps the one before.
    void CompareWith();
    void LoadComparison(const std::string& path);
    void CloseComparison();
    [[nodiscard]] const TSFTFile* ComparedFont() const { return compared_.get(); }
    [[nodiscard]] const std::string& ComparedPath() const { return comparedPath_; }
    // How the document differs from the compared font, that font taken as the original (A); none
    // while either is missing.
    [[nodiscard]] std::optional<TFontComparison> Comparison() const;

    // A font's code page goes with it, to be restored when it is opened again; 0 for palettes.
    void AddRecentFile(const std::string& path, std::int32_t codePage = 0);
    void RecentFileClick(const std::string& path);
    // A font given on the command line or dropped on the window: the save prompt, then the load.
    void OpenFontPath(const std::string& path);

    void ShowHelp();
    void OpenLink(const std::string& url);
    void ShowAbout();

private:
    TEditedFont edited_;  // holds the current document
    TUndoHistory history_;
    TPalette palette_{};
    std::int32_t selectedColor_ = 255;
    TChosenFont font_;
    std::optional<TPreview> picture_;
    std::string paletteSource_ = kBuiltInPaletteName;
    std::int32_t paletteColours_ = 256;  // entries the palette's file gave
    std::string title_ = "Kerravel";
    TSettings& settings_;
    TUserDialogs& dialogs_;
    TFontTools& fonts_;
    std::array<std::unique_ptr<TTextRenderer>, kRenderModes.size()> renderers_;
    TDesktop& desktop_;
    TEditorView* view_ = nullptr;
    TRenderChoices choices_;
    std::string palettePath_;
    TRenderReport report_;
    std::int32_t codePage_ = kDefaultCodePage;
    std::string savePath_;
    std::string notice_;
    TCharRef selectedChar_;
    std::unique_ptr<TSFTFile> compared_;
    std::string comparedPath_;

    // The glyphs of the last template rendered, and what they were drawn with.
    struct TKeptGlyphs {
        std::int32_t TemplateIndex;
        TChosenFont Font;
        TRenderMode Mode;
        TRenderOptions Options;
        std::int32_t CodePage;
        TGlyphSet Glyphs;
    };
    std::optional<TKeptGlyphs> kept_;

    // What ended a command: the text to show, and whether it is a plain message (a file that cannot
    // be opened or created) rather than an error report.
    struct TCommandFailure {
        std::string Text;
        bool Plain = false;
    };
    [[nodiscard]] static std::optional<TCommandFailure> commandFailure(const std::function<void()>& command);

    [[nodiscard]] TTextRenderer& rendererOf(TRenderMode mode);
    // The current template font's request: the chosen font, palette, colour, rendering and code page.
    [[nodiscard]] TTemplateFontRequest currentRequest(std::int32_t index, bool includePalette) const;
    // A fresh document of the request's template with its glyph strip, its codes drawn as the page's
    // characters; the glyphs are drawn only when the template, font, mode, fitting or page changed.
    [[nodiscard]] std::unique_ptr<TSFTFile> renderedTemplate(const TTemplateFontRequest& request);
    [[nodiscard]] std::unique_ptr<TSFTFile> renderedTemplate(std::int32_t index, bool includePalette) {
        return renderedTemplate(currentRequest(index, includePalette));
    }
    // The faces of a font file: the first one or the file's error, then every further one it holds.
    [[nodiscard]] std::vector<TFaceNames> facesOf(const std::string& path);
    // What a template document is rendered from; a render's step restores it on undo and redo.
    struct TRenderInputs {
        TChosenFont Font;
        std::int32_t SelectedColor;
        TRenderChoices Choices;
        TRenderReport Report;
        std::int32_t CodePage;
    };
    [[nodiscard]] TRenderInputs renderInputs() const { return {font_, selectedColor_, choices_, report_, codePage_}; }
    void rebuildTemplateDocument(const std::string& step, const TRenderInputs& before);
    // After an undo or redo: the picture and the report again.
    void historyMoved();
    // The value of the glyphs' ink in a template document.
    [[nodiscard]] std::uint16_t templateInk() const;
    // The edited font goes to `next` as one step of the history; `restored` as TFontChange's. False,
    // and no step, when `next` is the font as it is.
    bool commit(TStepKind kind, const std::string& step, const TEditedFont::TState& next, bool counts = true,
                bool merge = false, std::function<void(bool redone)> restored = {});
    // The document becomes `changed`, a font of its own that no template draws, as one step.
    void commitOwnFont(const std::string& step, std::unique_ptr<TSFTFile> changed, const TRenderReport& report);
    // The palette shown and picked from; copied into a document that carries one.
    void usePalette(const TPalette& palette, const std::string& source, const std::string& path);
    // False when the save dialog was cancelled.
    bool saveFontAs();
    void saveTo(const std::string& path);
    void showInformation(const TRenderReport& report);
    [[nodiscard]] static std::string savedNotice(const std::string& what, const std::string& path, std::uint32_t others);
    void setNotice(const std::string& text);
    // A new document: nothing of the earlier one is selected.
    void documentReplaced();
    void setTitle(const std::string& title);
    template <typename T>
    void setViewSetting(T& setting, T value);
    void notify(TEditorChange what);
};

}  // namespace kerravel
