#pragma once
// The editor's document commands without a window. Everything the user is asked goes through
// TUserDialogs, everything the window must redraw through TEditorView, and every command runs
// through RunCommand, the one place where errors become messages.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kerravel_characters.h"
#include "kerravel_preview.h"
#include "kerravel_registry.h"
#include "kerravel_render.h"
#include "kerravel_report.h"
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

// What the Add Characters dialog starts from.
// What the New Font dialog chose.
struct TTemplateChoice {
    std::int32_t TemplateIndex = 0;
    std::int32_t CodePage = kDefaultCodePage;
};

struct TAddCharsDialog {
    const TSFTFile& Document;
    TAddCharsRequest Proposal;  // the editor's font, code page and colour; no codes yet
    // What a request would add, beside some of the document's own glyphs; none when it cannot be
    // drawn (the user has been told why).
    std::function<std::optional<TPreview>(const TAddCharsRequest&)> Preview;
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
    // The face for glyphs of that code page, which the dialog offers faces and a sample for.
    [[nodiscard]] virtual std::optional<TChosenFont> ChooseFont(const TChosenFont& current, std::int32_t codePage) = 0;
    // The New Font dialog, opened on that code page: the chosen template and page, or none when
    // cancelled.
    [[nodiscard]] virtual std::optional<TTemplateChoice> ChooseTemplate(std::int32_t codePage) = 0;
    // The Font Information dialog, opened on the selected character's row; the character selected
    // in it when it closed, if any. Each code's character is the one it stands for in the page.
    [[nodiscard]] virtual std::optional<TCharRef> ShowFontInfo(const TSFTFile& document, const TCharRef& selected,
                                                               std::int32_t codePage) = 0;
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

// What the window must show again.
enum class TEditorChange { Title, Picture, Palette, Status, RecentFiles, Report, Notice, Selection };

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
TPlacement ClampPlacement(TSettings& settings, std::int32_t screenWidth, std::int32_t screenHeight);

// The error report's text: "." appended when the last character sorts after ".".
[[nodiscard]] std::string ErrorReportText(const std::string& message);

extern const char* const kFontFilter;
extern const char* const kPaletteFilter;
extern const char* const kBitmapFilter;
extern const char* const kHelpFileName;

class TEditor {
public:
    TEditor(TSettings& settings, TUserDialogs& dialogs, TTextRenderer& renderer, TDesktop& desktop);
    TEditor(const TEditor&) = delete;
    TEditor& operator=(const TEditor&) = delete;

    void SetView(TEditorView* view) { view_ = view; }

    // Runs one command; false when an error ended it (the user has been told).
    bool RunCommand(const std::function<void()>& command);

    // The state a window shows; only the commands below change it.
    [[nodiscard]] const TSFTFile* CurrentSFT() const { return currentSFT_.get(); }
    [[nodiscard]] const TPalette& Palette() const { return palette_; }
    [[nodiscard]] std::int32_t SelectedColor() const { return selectedColor_; }
    [[nodiscard]] bool Modified() const { return modified_; }
    [[nodiscard]] const TChosenFont& Font() const { return font_; }
    // The shown picture; only a completed preview replaces it.
    [[nodiscard]] const std::optional<TPreview>& Picture() const { return picture_; }
    [[nodiscard]] const std::string& PaletteSource() const { return paletteSource_; }
    [[nodiscard]] const std::string& Title() const { return title_; }
    [[nodiscard]] std::string FontStatus() const { return FontStatusText(font_); }
    // What the last render of a template font differs in from what was asked; empty for a font
    // from a file.
    [[nodiscard]] const TRenderReport& RenderReport() const { return report_; }
    [[nodiscard]] const TRenderOptions& RenderOptions() const { return renderOptions_; }
    // Which character each byte code of the document stands for.
    [[nodiscard]] std::int32_t CodePage() const { return codePage_; }
    // Where Save writes: the path the document was last opened from or saved to; empty for a
    // template document never saved.
    [[nodiscard]] const std::string& SavePath() const { return savePath_; }
    // What the last command did, for the status bar.
    [[nodiscard]] const std::string& Notice() const { return notice_; }
    // The character picked in the strip or in the Font Information dialog.
    [[nodiscard]] const TCharRef& SelectedChar() const { return selectedChar_; }
    // The window reads and writes the settings values directly.
    [[nodiscard]] TSettings& Settings() { return settings_; }
    [[nodiscard]] const TSettings& Settings() const { return settings_; }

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
    void SelectChar(const TCharRef& ref);

    void OpenPalette();
    // A palette of fewer than 256 colours loads, and its notice is shown as a message after it.
    void LoadPalette(const std::string& path);
    void IncludePalette();
    // The palette entry 0..255 the user clicked becomes the colour of the glyphs. A template font
    // is composed again from the glyphs already drawn.
    void PaletteClick(std::int32_t index);
    // How glyphs fit the strip; a template font is rendered again with them.
    void SetRenderOptions(const TRenderOptions& options);

    void UpdatePreview();
    void ExportBitmap();

    // A template font is drawn again in the code page; any other keeps its glyphs, and the page
    // names their characters and draws those added later.
    void SetCodePage(std::int32_t codePage);
    // The characters the user chooses, added to the document, which from then on is a font of its
    // own rather than the template's.
    void AddCharacters();
    void RemoveCharacters();
    // The request's characters beside some of the document's own glyphs, in the current palette.
    [[nodiscard]] std::optional<TPreview> PreviewAddedCharacters(const TAddCharsRequest& request);

    void AddRecentFile(const std::string& path);
    void RecentFileClick(const std::string& path);
    // A font given on the command line or dropped on the window: the save prompt, then the load.
    void OpenFontPath(const std::string& path);

    void ShowHelp();
    void OpenLink(const std::string& url);
    void ShowAbout();

private:
    std::unique_ptr<TSFTFile> currentSFT_;
    TPalette palette_{};
    std::int32_t selectedColor_ = 255;
    bool modified_ = false;
    TChosenFont font_;
    std::optional<TPreview> picture_;
    std::string paletteSource_ = "uicolormap.cmp";
    std::string title_ = "Kerravel";
    TSettings& settings_;
    TUserDialogs& dialogs_;
    TTextRenderer& renderer_;
    TDesktop& desktop_;
    TEditorView* view_ = nullptr;
    TRenderOptions renderOptions_;
    TRenderReport report_;
    std::int32_t codePage_ = kDefaultCodePage;
    std::string savePath_;
    std::string notice_;
    TCharRef selectedChar_;

    // The glyphs of the last template rendered, and what they were drawn with.
    struct TKeptGlyphs {
        std::int32_t TemplateIndex;
        TChosenFont Font;
        TRenderOptions Options;
        std::int32_t CodePage;
        TGlyphSet Glyphs;
    };
    std::optional<TKeptGlyphs> kept_;

    // A fresh document of that template with its glyph strip in the chosen font and colour, its
    // codes drawn as the page's characters; the glyphs are drawn only when one of those changed.
    [[nodiscard]] std::unique_ptr<TSFTFile> renderedTemplate(std::int32_t index, bool includePalette,
                                                             std::int32_t codePage);
    void rebuildTemplateDocument();
    // False when the save dialog was cancelled.
    bool saveFontAs();
    void saveTo(const std::string& path);
    void setNotice(const std::string& text);
    // A new document: nothing of the earlier one is selected.
    void documentReplaced();
    void setTitle(const std::string& title);
    void notify(TEditorChange what);
};

}  // namespace kerravel
