/*
 * Runs the font editor's commands: it holds the open document, the drawing choices, the palette
 * and the undo history, and tells an attached view which part changed. Dialogs, font rendering and
 * desktop access are reached through the objects handed to the constructor. Edits build the next
 * document state and pass it through commit, which applies it and records an undo step. On a
 * document with a template index, a change of font, colour, rendering or code page redraws the
 * glyphs and makes the hand edits again on them. Commands that replace the document ask about
 * unsaved changes first and prepare the new document before dropping the old one.
 */
#include "kerravel_editor.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "kerravel_game_check.h"
#include "kerravel_inputs.h"
#include "kerravel_limits.h"
#include "kerravel_palette.h"
#include "kerravel_recent.h"
#include "kerravel_recipe.h"
#include "kerravel_template_font.h"
#include "kerravel_templates.h"
#include "lec_errors.h"
#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

const char* const kFontFilter = "LucasArts SFT font (*.sft)|*.sft";
// Each filter is a row of title and pattern pairs parted by bars, with semicolons between the
// patterns of one pair. A palette format added here belongs in its own pair and in the combined
// first one.
const char* const kPaletteFilter =
    "All palettes|*.cmp;*.bm;*.sft;*.pal;*.gpl;*.act;*.bmp;*.png|"
    "LucasArts CMP palette (*.cmp)|*.cmp|LucasArts BM palette (*.bm)|*.bm|LucasArts SFT palette (*.sft)|*.sft|"
    "PaintShop palette (*.pal)|*.pal|GIMP palette (*.gpl)|*.gpl|Photoshop palette (*.act)|*.act|"
    "Indexed bitmap (*.bmp)|*.bmp|Indexed PNG image (*.png)|*.png";
const char* const kBitmapFilter = "Windows bitmap (*.bmp)|*.bmp";
const char* const kStripImageFilter =
    "Strip images (*.bmp;*.png)|*.bmp;*.png|Windows bitmap (*.bmp)|*.bmp|PNG image (*.png)|*.png";
const char* const kHelpFileName = "kerravel.html";
const char* const kRecipeFilter = "Kerravel recipe (*.json)|*.json";

namespace {
// The most faces a collection is searched for, as many as a face index may name.
// The box one mode's preview fits into on the screen.
constexpr std::int32_t kPreviewWidth = 160;
constexpr std::int32_t kPreviewHeight = 96;
}  // namespace

// Makes the stored window placement fit the given screen and returns it. The settings themselves
// are changed too, so the corrected values are what gets kept.
TPlacement ClampPlacement(TSettings& settings, std::int32_t screenWidth, std::int32_t screenHeight) {
    // Taken once, as the flag is cleared here. The window gets 60 by 65 hundredths of the screen,
    // raised to the first-start size where that is larger but not beyond the screen, and is
    // centred. On 1920 by 1080 the shares come to 1152 by 702, which leaves a left edge of 384 and
    // a top of 189.
    if (settings.FirstStart) {
        settings.FirstStart = false;
        settings.FormWidth = std::max(screenWidth * 6 / 10, std::min(kFirstStartWidth, screenWidth));
        settings.FormHeight = std::max(screenHeight * 65 / 100, std::min(kFirstStartHeight, screenHeight));
        settings.FormLeft = (screenWidth - settings.FormWidth) / 2;
        settings.FormTop = (screenHeight - settings.FormHeight) / 2;
    }
    // At most the screen: a stored 2147483647 would ask for a window of gigabytes.
    settings.FormWidth = std::clamp(settings.FormWidth, kDesignFormWidth, std::max(screenWidth, kDesignFormWidth));
    // The upper bound is itself raised to the design size, because std::clamp needs its lower
    // bound not to exceed its upper one. A screen smaller than the design size therefore yields
    // the design size.
    settings.FormHeight =
        std::clamp(settings.FormHeight, kDesignFormHeight, std::max(screenHeight, kDesignFormHeight));
    if (settings.FormLeft < 0) {
        settings.FormLeft = 0;
    }
    // The size has to be settled before this, as the limit depends on it. With a screen 1920 wide
    // and a window 1000 wide, a stored left of 1500 is pulled back to 920.
    if (settings.FormLeft > screenWidth - settings.FormWidth) {
        settings.FormLeft = screenWidth - settings.FormWidth;
    }
    if (settings.FormTop < 0) {
        settings.FormTop = 0;
    }
    if (settings.FormTop > screenHeight - settings.FormHeight) {
        settings.FormTop = screenHeight - settings.FormHeight;
    }
    return {settings.FormLeft, settings.FormTop, settings.FormWidth, settings.FormHeight};
}

// Closes a message with a full stop when its last byte sorts after the full stop, as letters and
// digits do: "Disk full" becomes "Disk full.", while a message ending in "." or "!" stays as it
// is. The bytes are compared unsigned, so a text ending in a UTF-8 sequence gets its stop as well.
// An empty message stays empty.
std::string ErrorReportText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
        return message + ".";
    }
    return message;
}

TEditor::TEditor(TSettings& settings, TUserDialogs& dialogs, TFontTools& fonts, TDesktop& desktop)
    : palette_(DefaultPalette()), settings_(settings), dialogs_(dialogs), fonts_(fonts), desktop_(desktop) {}

// Runs the command and turns an exception into text instead of letting it out; no value means that
// it ran through. Handlers are tried in order, so std::exception has to stay last or it would take
// the out-of-memory case as well. A file access error keeps its wording and is marked plain; the
// others go through ErrorReportText. An exception not derived from std::exception still passes
// through.
std::optional<TEditor::TCommandFailure> TEditor::commandFailure(const std::function<void()>& command) {
    try {
        command();
        return std::nullopt;
    } catch (const EFileAccessError& error) {
        return TCommandFailure{error.what(), true};
    } catch (const std::bad_alloc&) {
        return TCommandFailure{ErrorReportText(EOutOfMemory().what()), false};
    } catch (const std::exception& error) {
        return TCommandFailure{ErrorReportText(error.what()), false};
    }
}

// The boundary at which a failed command becomes a message to the user. The result is true only
// when the command returned normally, so callers can tell a refusal from success without catching
// anything themselves.
bool TEditor::RunCommand(const std::function<void()>& command) {
    const std::optional<TCommandFailure> failure = commandFailure(command);
    if (!failure) {
        return true;
    }
    if (failure->Plain) {
        dialogs_.ShowMessage(failure->Text);
    } else {
        dialogs_.ShowError(failure->Text);
    }
    return false;
}

TTextRenderer& TEditor::rendererOf(TRenderMode mode) {
    // One slot per mode, filled on first use and then kept. If making the renderer throws or
    // yields nothing, the slot stays empty and the next request tries again. The slot owns the
    // renderer; callers only borrow it.
    std::unique_ptr<TTextRenderer>& renderer = renderers_[static_cast<std::size_t>(mode)];
    if (!renderer) {
        renderer = fonts_.MakeRenderer(mode);
        if (!renderer) {
            throw EKerravelError(std::string("No renderer draws in the ") + RenderModeTitle(mode) + " mode");
        }
    }
    return *renderer;
}

void TEditor::notify(TEditorChange what) {
    // The editor works without a view too: its state changes all the same and the notification is
    // dropped.
    if (view_ != nullptr) {
        view_->EditorChanged(what);
    }
}

void TEditor::setTitle(const std::string& title) {
    title_ = title;
    notify(TEditorChange::Title);
}

TPlacement TEditor::PlaceWindow(std::int32_t screenWidth, std::int32_t screenHeight) {
    return ClampPlacement(settings_, screenWidth, screenHeight);
}

// Stores a view setting and notifies only if the value really changed. A view that writes the same
// value back while it handles the notification therefore starts no endless round.
template <typename T>
void TEditor::setViewSetting(T& setting, T value) {
    if (setting != value) {
        setting = value;
        notify(TEditorChange::ViewSettings);
    }
}

void TEditor::SetCellGrid(bool on) { setViewSetting(settings_.CellGrid, on); }

void TEditor::SetSampleText(bool on) { setViewSetting(settings_.SampleText, on); }

void TEditor::SetSampleBackground(std::int32_t index) { setViewSetting(settings_.SampleBackground, index); }

void TEditor::SetSampleWrap(std::int32_t width) { setViewSetting(settings_.SampleWrap, width); }

void TEditor::SetSampleCenter(std::int32_t width) { setViewSetting(settings_.SampleCenter, width); }

void TEditor::SetSampleMarks(bool on) { setViewSetting(settings_.SampleMarks, on); }

void TEditor::SetZoom(std::int32_t zoom) { setViewSetting(settings_.Zoom, zoom); }

// Brings the editor to its starting state with no document open. The drawing choices, font name
// and font size come from the settings, while the palette and the picked colour start from fixed
// values.
void TEditor::FormCreate() {
    choices_ = RenderChoicesOf(settings_);
    palette_ = DefaultPalette();
    selectedColor_ = 255;
    notify(TEditorChange::Palette);
    font_ = TChosenFont{settings_.FontName, settings_.FontSize, false, false};
    notify(TEditorChange::Status);
    AddRecentFile("");
    edited_.Reset(nullptr);
    history_.Clear(true);
    setTitle("Kerravel");
}

// Carries the window's state into the settings and drops the document. It asks nothing about
// unsaved changes, so ConfirmSave has to come before it.
void TEditor::FormClose(bool maximized, const TPlacement& normalPlacement) {
    settings_.FormMaximized = maximized;
    // A maximized window leaves the stored placement alone, so that restoring it next time brings
    // back the normal size and not that of the full screen.
    if (!maximized) {
        settings_.FormLeft = normalPlacement.Left;
        settings_.FormTop = normalPlacement.Top;
        settings_.FormWidth = normalPlacement.Width;
        settings_.FormHeight = normalPlacement.Height;
    }
    settings_.FontName = font_.Name;
    settings_.FontSize = font_.Size;
    edited_.Reset(nullptr);
}

// Gathers what the window has chosen now into a request for one template. Hand edits and header
// text values are not filled in here; SaveFontRecipe adds them itself.
TTemplateFontRequest TEditor::currentRequest(std::int32_t index, bool includePalette) const {
    TTemplateFontRequest request;
    request.TemplateIndex = index;
    request.Font = font_;
    request.Palette = palette_;
    request.SelectedColor = selectedColor_;
    request.IncludePalette = includePalette;
    request.Mode = choices_.Mode;
    request.Options = choices_.Options;
    request.Style = choices_.Style;
    request.CodePage = codePage_;
    // A template document is drawn again at its own depth, on its own key.
    if (CurrentSFT() && CurrentSFT()->BMHeader.BitsPerPixel() == 16) {
        request.BitsPerPixel = 16;
        request.ColourKey = BackgroundValue(CurrentSFT()->BMHeader);
    }
    return request;
}

// Draws a template font in two stages: the glyphs, which are kept, and the document composed from
// them. It also overwrites report_, so whoever needs the earlier report has to take renderInputs
// first, and warnings of one's own can only be added afterwards.
std::unique_ptr<TSFTFile> TEditor::renderedTemplate(const TTemplateFontRequest& request) {
    // The glyphs are drawn again only if the template, font, mode, options or code page differ.
    // Picked colour, palette, style and depth are left out of the test because they enter only
    // when the font is composed; picking another colour reuses the glyphs.
    if (!kept_ || kept_->TemplateIndex != request.TemplateIndex || kept_->Font != request.Font ||
        kept_->Mode != request.Mode || kept_->Options != request.Options || kept_->CodePage != request.CodePage) {
        // Emptied before drawing: if the renderer throws, nothing is kept and the next call draws
        // afresh.
        kept_.reset();
        TTextRenderer& renderer = rendererOf(request.Mode);
        kept_ = TKeptGlyphs{request.TemplateIndex, request.Font, request.Mode, request.Options, request.CodePage,
                            RenderTemplateGlyphs(request.TemplateIndex, renderer, request.Font, request.Options,
                                                 request.CodePage)};
    }
    auto document = ComposeTemplateFont(request, kept_->Glyphs);
    report_ = ReportTemplateFont(request, kept_->Glyphs);
    // Only 8-bit pixels are palette indices; a 16-bit strip has none to note.
    if (request.BitsPerPixel == 8) {
        NoteIndices(report_, document->Images.Get(0));
    }
    return document;
}

std::uint16_t TEditor::templateInk() const { return TemplateInk(currentRequest(0, false)); }

// Applies the next state to the document and pushes the step that can take it back. The result is
// false when nothing differs and no step was made. With counts false the step leaves the
// unsaved-changes flag alone; merge is passed on to the history so that a continued stroke can
// join the step before it. The restored function is called on undo with false and on redo with
// true, for state kept outside the document.
bool TEditor::commit(TStepKind kind, const std::string& step, const TEditedFont::TState& next, bool counts,
                     bool merge, std::function<void(bool redone)> restored) {
    // Taken before Restore, as this snapshot is what undo goes back to. A restored function forces
    // a step even if the two states are equal, since something outside the document may have
    // changed.
    const TEditedFont::TState before = edited_.Snapshot();
    // A click on a pixel already of that colour is no change to save or undo.
    if (next.Unedited == before.Unedited && next.Edits == before.Edits && next.Aside == before.Aside &&
        next.Ink == before.Ink && next.PaletteIncluded == before.PaletteIncluded && next.Palette == before.Palette &&
        next.TextValues == before.TextValues && !restored) {
        return false;
    }
    auto change = std::make_unique<TFontChange>(kind, step, edited_, before, next, counts);
    change->Restored = std::move(restored);
    edited_.Restore(next);
    history_.Push(std::move(change), merge);
    return true;
}

// Redraws the open template document after a drawing choice has changed. The caller must have
// taken the earlier inputs before changing anything and must already have stored the new choice,
// because the render reads the current members. A template document has to be open.
void TEditor::rebuildTemplateDocument(const std::string& step, const TRenderInputs& before) {
    // A palette included before the re-render stays included, in the current colours.
    auto document = renderedTemplate(CurrentSFT()->TemplateIndex, CurrentSFT()->BMHeader.PaletteFollows());
    // The hand edits are made again on the new glyphs where they still fit.
    const TEditedFont::TState next = edited_.Rerendered(std::move(document), templateInk());
    // The later inputs are captured here, after the render, so they hold the new report as well.
    // Undo and redo put back font, colour, choices, report and code page along with the document;
    // otherwise the window would name one font and show another.
    commit(TStepKind::Render, step, next, true, false, [this, before, after = renderInputs()](bool redone) {
        const TRenderInputs& inputs = redone ? after : before;
        font_ = inputs.Font;
        selectedColor_ = inputs.SelectedColor;
        choices_ = inputs.Choices;
        StoreRenderChoices(choices_, settings_);
        report_ = inputs.Report;
        codePage_ = inputs.CodePage;
        notify(TEditorChange::Palette);
        notify(TEditorChange::Status);
    });
    UpdatePreview();
    notify(TEditorChange::Report);
}

// Makes a new document from a template chosen in the dialog. Nothing is changed while the user can
// still cancel, either at the question about saving or at the choice of template.
void TEditor::NewFont() {
    if (CurrentSFT() && !ConfirmSave()) {
        return;
    }
    // The open document's page first: a translator makes the set's next font in the same page.
    const auto choice = dialogs_.ChooseTemplate(CurrentSFT() ? codePage_ : settings_.NewFontCodePage);
    if (!choice) {
        return;
    }
    // Rendered before it replaces anything, so a font that cannot be drawn keeps the open document
    // and its code page.
    TTemplateFontRequest request = currentRequest(choice->TemplateIndex, false);
    request.CodePage = choice->CodePage;
    // Depth and key come from the dialog's choice and replace those currentRequest may have copied
    // from an open 16-bit document.
    request.BitsPerPixel = choice->BitsPerPixel;
    request.ColourKey = choice->ColourKey;
    auto document = renderedTemplate(request);
    // From here on the old document is gone. The history is cleared with it, since its steps
    // belong to that document. A font from a template or a recipe clears it with false, a font
    // read from a file with true.
    edited_.Reset(std::move(document), TemplateInk(request));
    history_.Clear(false);
    codePage_ = choice->CodePage;
    settings_.NewFontCodePage = choice->CodePage;
    // With no path to save to, the first Save asks for a name and cannot overwrite the file of the
    // document before.
    savePath_.clear();
    documentReplaced();
    setTitle("Kerravel - " + CurrentSFT()->FileName);
    UpdatePreview();
    notify(TEditorChange::Report);
}

void TEditor::OpenFont() {
    if (CurrentSFT() && !ConfirmSave()) {
        return;
    }
    const auto path = dialogs_.OpenFileName({"Open LucasArts Font", kFontFilter, settings_.LastOpenFont, "sft", ""});
    if (!path) {
        return;
    }
    LoadFont(*path);
    // Reached only when the load did not throw, so a font that fails to open does not change the
    // folder the dialog starts in.
    settings_.LastOpenFont = ExtractFileDir(*path);
    history_.MarkSaved();
}

// Replaces the document with a font read from a file. It does not ask about unsaved changes;
// OpenFont and OpenFontPath do that before calling it. The file is read first, so a read that
// throws leaves the open document in place.
void TEditor::LoadFont(const std::string& path) {
    auto document = ReadInputFont(path);
    edited_.Reset(std::move(document));
    history_.Clear(true);
    savePath_ = path;
    documentReplaced();
    setTitle("Kerravel - " + ExtractFileName(path));
    // A file does not say which page it was made for: the one it had here last, else the default
    // until the user picks another.
    const std::int32_t remembered = RecentCodePage(settings_.RecentFiles, settings_.RecentCodePages, path);
    const std::vector<TCodePageInfo>& pages = CodePages();
    // The remembered number is used only if it is among the pages offered here; anything else
    // falls back to the default page.
    const bool known = std::any_of(pages.begin(), pages.end(), [&](const TCodePageInfo& page) { return page.Number == remembered; });
    codePage_ = known ? remembered : kDefaultCodePage;
    UpdatePreview();
    // A font read from a file was not drawn here, so the last render's warnings and listed codes
    // do not apply to it. The report starts empty, with only the code page filled in.
    report_ = TRenderReport{};
    report_.CodePage = codePage_;
    notify(TEditorChange::Report);
    AddRecentFile(path, codePage_);
}

// Tells whether the asking command may go on: true when there is nothing to save, when the user
// declines to save, or when the save was made. If the write throws, the exception ends the asking
// command too, and the document stays open.
bool TEditor::ConfirmSave() {
    if (!Modified() || !CurrentSFT()) {
        return true;
    }
    switch (dialogs_.Confirm("Save changes to " + ExtractFileName(CurrentSFT()->FileName) + "?")) {
    case TConfirmAnswer::Cancel:
        return false;
    case TConfirmAnswer::No:
        return true;
    case TConfirmAnswer::Yes:
        // A cancelled save keeps the changes: the asking command must not go on and lose them.
        return saveFontAs();
    }
    return false;
}

// Writes to the known path, or asks for one if the document has none yet, as after NewFont or a
// recipe.
void TEditor::SaveFont() {
    if (!CurrentSFT()) {
        return;
    }
    if (savePath_.empty()) {
        (void)saveFontAs();
        return;
    }
    saveTo(savePath_);
}

void TEditor::SaveFontAs() {
    if (CurrentSFT()) {
        (void)saveFontAs();
    }
}

// Needs an open document. The result is false only when the dialog was cancelled; a failed write
// leaves by exception, so true means that the file was written.
bool TEditor::saveFontAs() {
    const auto path = dialogs_.SaveFileName(
        {"Save As Font", kFontFilter, settings_.LastSaveFont, "sft", ExtractFileName(CurrentSFT()->FileName)});
    if (!path) {
        return false;
    }
    saveTo(*path);
    settings_.LastSaveFont = ExtractFileDir(*path);
    return true;
}

void TEditor::saveTo(const std::string& path) {
    // Counted before the write. The save puts a new file under this name, and afterwards the other
    // names of the old file could no longer be found through it.
    const std::uint32_t others = OtherHardLinks(path);
    CurrentSFT()->SaveToFile(path);
    // Only after the write went through: if it throws, the changes still count as unsaved and the
    // save path stays the earlier one.
    history_.MarkSaved();
    savePath_ = path;
    // The title names the file that Save writes next; the document keeps its own name for Save As.
    if (const std::string title = "Kerravel - " + ExtractFileName(path); title != title_) {
        setTitle(title);
    }
    // Saving again to the file that already heads the list, in the same code page, needs no new
    // entry and no rebuilding of the menu.
    if (settings_.RecentFiles[0] != path || settings_.RecentCodePages[0] != codePage_) {
        AddRecentFile(path, codePage_);
    }
    std::string notice = savedNotice("Saved ", path, others);
    // Saved all the same: the user may mend it later, or knows the game does not mind.
    if (const std::vector<TGameFinding> findings = CheckFontForGames(*CurrentSFT(), codePage_); !findings.empty()) {
        // The status line quotes the first finding only and counts the others: with three findings
        // it gives the first one's text and "(and 2 more".
        notice += "; careful, a game trips over it: " + findings.front().Text;
        if (findings.size() > 1) {
            notice += " (and " + std::to_string(findings.size() - 1) + " more: View > Check lists them)";
        }
    }
    setNotice(notice);
}

std::string TEditor::savedNotice(const std::string& what, const std::string& path, std::uint32_t others) {
    // A save replaces the file under the saved name only: its other names keep the old content.
    const std::string links = OtherHardLinksText(ExtractFileName(path), others);
    return what + path + (links.empty() ? std::string() : "; " + links);
}

void TEditor::setNotice(const std::string& text) {
    notice_ = text;
    notify(TEditorChange::Notice);
}

// The selected character refers to a place in the document just replaced, so it is cleared. To be
// called after each replacement; the view hears of it only if something was selected.
void TEditor::documentReplaced() {
    if (selectedChar_.Valid()) {
        selectedChar_ = TCharRef{};
        notify(TEditorChange::Selection);
    }
}

void TEditor::SelectChar(const TCharRef& ref) {
    if (ref != selectedChar_) {
        selectedChar_ = ref;
        notify(TEditorChange::Selection);
    }
}

// Takes another font from the dialog. A document without a template keeps its glyphs; the font
// then serves what is drawn next, such as added characters.
void TEditor::ChangeFont() {
    const auto font = dialogs_.ChooseFont(font_, *this, codePage_);
    if (!font) {
        return;
    }
    // Taken before font_ changes and before the trial render overwrites the report, because
    // undoing the step returns to these inputs.
    const TRenderInputs before = renderInputs();
    const TChosenFont previous = font_;
    font_ = *font;
    if (CurrentSFT() && CurrentSFT()->TemplateIndex != -1) {
        // Drawn once to see how wide it comes out: the rebuild composes the same glyphs again.
        const auto trial = renderedTemplate(CurrentSFT()->TemplateIndex, CurrentSFT()->BMHeader.PaletteFollows());
        const std::int32_t width = trial->Images.Count() > 0 ? trial->Images.Get(0).Width : 0;
        // The user is asked only if the strip is over the limit; a strip exactly at it passes. Any
        // answer but Yes puts the previous font back and leaves the document undrawn.
        if (width > kGameStripWidthLimit &&
            dialogs_.Confirm("At " + std::to_string(font_.Size) + " points the strip is " + std::to_string(width) +
                             " pixels wide, and the games' 3D renderers load at most " +
                             std::to_string(kGameStripWidthLimit) + ". Use this size anyway?") != TConfirmAnswer::Yes) {
            font_ = previous;
            return;
        }
    }
    notify(TEditorChange::Status);
    if (CurrentSFT() && CurrentSFT()->TemplateIndex != -1) {
        rebuildTemplateDocument("Change Font", before);
    }
}

void TEditor::ShowInformation() {
    if (CurrentSFT()) {
        showInformation(report_);
    }
}

// Runs the game check and shows what it finds beside the render report. The notice is set even
// without findings, so the user sees that the check ran.
void TEditor::CheckForGames() {
    if (!CurrentSFT()) {
        return;
    }
    const std::vector<TGameFinding> findings = CheckFontForGames(*CurrentSFT(), codePage_);
    const std::string name = ExtractFileName(CurrentSFT()->FileName);
    const std::size_t count = findings.size();
    setNotice(count == 0 ? "Check: nothing a game trips over in " + name
                         : "Check: " + std::to_string(count) + (count == 1 ? " problem" : " problems") +
                               " a game trips over in " + name);
    // The findings go into a copy. Added to report_ itself, they would pile up with each check and
    // would still be shown after the font was mended.
    TRenderReport shown = report_;
    for (const TGameFinding& finding : findings) {
        shown.Warnings.push_back(finding.Text);
    }
    showInformation(shown);
}

void TEditor::showInformation(const TRenderReport& report) {
    // The dialog edits through these two functions. Each runs as a command of its own, with its
    // own undo step and error message, and returns the document as it stands after the edit, or
    // null if the edit failed, so that the dialog can tell a refused value from an accepted one.
    const TWidthEdit editWidth = [this](std::uint16_t code, std::int32_t width) -> const TSFTFile* {
        return RunCommand([&] { SetCharacterWidth(code, width); }) ? CurrentSFT() : nullptr;
    };
    const TTextValuesEdit editValues = [this](const TTextValues& values) -> const TSFTFile* {
        return RunCommand([&] { SetTextValues(values); }) ? CurrentSFT() : nullptr;
    };
    if (const auto chosen =
            dialogs_.ShowFontInfo(*CurrentSFT(), selectedChar_, report, codePage_, editWidth, editValues)) {
        SelectChar(*chosen);
    }
}

void TEditor::OpenPalette() {
    const auto path = dialogs_.OpenFileName({"Open Palette", kPaletteFilter, settings_.LastOpenPalette, "cmp", ""});
    if (!path) {
        return;
    }
    LoadPalette(*path);
    settings_.LastOpenPalette = ExtractFileDir(*path);
}

void TEditor::LoadPalette(const std::string& path) {
    // Loaded into a copy: a file that fails half-way leaves the palette as it was.
    TPalette loaded = palette_;
    const TPaletteLoadResult result = LoadPaletteFile(path, loaded);
    if (!result.Loaded) {
        // A load can end without a palette and without a message; then nothing is shown and the
        // current palette stays.
        if (!result.Message.empty()) {
            dialogs_.ShowMessage(result.Message);
        }
        return;
    }
    // Set before usePalette, which judges the picked colour by this count.
    paletteColours_ = result.Colours;
    usePalette(loaded, ExtractFileName(path), path);
    // Told in a box, once the grid shows the new colours: the black entries after a short palette
    // look like colours to pick, and the status bar only names the file.
    if (!result.Notice.empty()) {
        dialogs_.ShowMessage(result.Notice);
    }
}

// The built-in palette has no file, so its path is left empty: it does not enter the recent files,
// and a recipe saved with it is opened again under the built-in name.
void TEditor::UseBuiltInPalette() {
    paletteColours_ = 256;
    usePalette(DefaultPalette(), kBuiltInPaletteName, std::string());
}

// Makes a palette the current one, for the window and for a document that carries its own. The
// path is empty for a palette that came from no file.
void TEditor::usePalette(const TPalette& palette, const std::string& source, const std::string& path) {
    palette_ = palette;
    notify(TEditorChange::Palette);
    if (!path.empty()) {
        AddRecentFile(path);
    }
    paletteSource_ = source;
    palettePath_ = path;
    notify(TEditorChange::Status);
    if (CurrentSFT()) {
        // Only a document that already carries a palette has it replaced. One without is merely
        // shown in the new colours; IncludePalette is what adds a palette.
        if (CurrentSFT()->BMHeader.PaletteFollows()) {
            // Undone like any change, yet counted as none: the unsaved-changes flag stays as it was.
            commit(TStepKind::LoadPalette, "Load Palette",
                   edited_.WithPalette(CurrentSFT()->BMHeader.PaletteIncluded(), palette_), false);
        }
        // A 16-bit picture is made without the palette, so it needs no redrawing here.
        if (CurrentSFT()->BMHeader.BitsPerPixel() == 8) {
            UpdatePreview();
        }
    }
    // The picked colour may not show in these colours.
    if (const std::string warning = PickedColourWarning(palette_, paletteColours_, selectedColor_); !warning.empty()) {
        setNotice("Careful: " + warning);
    }
}

// Writes the current palette into a document that has none. Since one already there is not
// replaced, the command can be given twice without harm to the first result.
void TEditor::IncludePalette() {
    if (!CurrentSFT()) {
        return;
    }
    const std::string name = ExtractFileName(CurrentSFT()->FileName);
    if (CurrentSFT()->BMHeader.PaletteFollows()) {
        setNotice(name + " already carries a palette");
        return;
    }
    // The other flags stay: a font whose transparent colour is valid keeps it so.
    commit(TStepKind::IncludePalette, "Include Palette",
           edited_.WithPalette(CurrentSFT()->BMHeader.PaletteIncluded() | TBMHeader::kPaletteFollows, palette_));
    setNotice("Palette " + paletteSource_ + " included in " + name);
}

void TEditor::SetRenderOptions(const TRenderOptions& options) {
    TRenderChoices choices = choices_;
    choices.Options = options;
    SetRenderChoices(choices);
}

void TEditor::ChooseRendering() {
    if (const auto choices = dialogs_.ChooseRendering(choices_, *this)) {
        SetRenderChoices(*choices);
    }
}

// Every change of rendering comes through here, whether made in the dialog or by options alone.
// The choices are stored and announced even when they are the same as before, but the document is
// redrawn only for a real change.
void TEditor::SetRenderChoices(const TRenderChoices& choices) {
    // Both lines have to come before the assignment: after it the comparison would find no change,
    // and undo would return to the new choices.
    const bool changed = choices != choices_;
    const TRenderInputs before = renderInputs();
    choices_ = choices;
    StoreRenderChoices(choices_, settings_);
    // The grid marks the ramp; the status bar's font panel tells the rendering.
    notify(TEditorChange::Palette);
    notify(TEditorChange::Status);
    setNotice("Rendering: " + RenderChoicesText(choices_));
    if (changed && CurrentSFT() && CurrentSFT()->TemplateIndex != -1) {
        rebuildTemplateDocument("Rendering", before);
    }
}

std::vector<TFaceNames> TEditor::facesOf(const std::string& path) {
    // The first face is read outside any guard, so a file that holds no readable font fails as a
    // whole and the caller gets the reason.
    std::vector<TFaceNames> faces{fonts_.FaceNames(path, 0)};
    // A collection's faces follow one another up to the first index it does not hold.
    for (std::int32_t index = 1; index <= kFaceIndices.High; ++index) {
        // A failure here is the expected end of the list and is not reported. A file with three
        // faces answers for 0, 1 and 2, fails at 3, and gives a list of three.
        if (commandFailure([&] { faces.push_back(fonts_.FaceNames(path, index)); })) {
            break;
        }
    }
    return faces;
}

// The form of facesOf for a dialog: a failure comes back as text in Problem, with an empty list of
// faces, instead of as an exception.
TFaceList TEditor::FacesOf(const std::string& path) {
    TFaceList list;
    if (const auto failure = commandFailure([&] { list.Faces = facesOf(path); })) {
        list.Problem = failure->Text;
    }
    return list;
}

// If the sizes cannot be read, the reason takes the place of the hint, so the dialog always has a
// text to show and no exception to handle.
std::string TEditor::SizeHint(const TChosenFont& font) {
    std::string hint;
    if (const auto failure = commandFailure([&] { hint = SizeHintText(fonts_.FaceSizes(font, codePage_), font); })) {
        hint = failure->Text;
    }
    return hint;
}

// Draws the sample text once in each mode so that they can be compared side by side. It reads the
// current font, palette and colour but changes none of them, and the choices it is given need not
// be the stored ones.
TRenderingPreview TEditor::PreviewRendering(const TRenderChoices& choices) {
    TRenderingPreview preview;
    preview.Font = ChosenFontText(font_);
    preview.Palette = palette_;
    const std::uint8_t ink = StripInkIndex(palette_, selectedColor_);
    preview.Ink = ink;
    for (const TRenderMode mode : kRenderModes) {
        TModePreview shown;
        shown.Mode = mode;
        // Each mode as choosing it would draw.
        const TRenderChoices drawn = ChoicesInMode(choices, mode);
        // Guarded for each mode by itself: a mode that cannot draw shows its reason in its own
        // place, and the others still appear.
        if (const auto failure =
                commandFailure([&] { shown.Image = PreviewStrip(kPreviewText, rendererOf(mode), font_, drawn, ink); })) {
            shown.Problem = failure->Text;
        }
        preview.Modes.push_back(std::move(shown));
    }
    preview.Zoom = PreviewZoom(preview.Modes, kPreviewWidth, kPreviewHeight);
    return preview;
}

// Takes a face straight from a font file. Reading the faces comes first, so a file that cannot be
// read fails before anything has changed.
void TEditor::UseFontFile(const std::string& path) {
    const std::vector<TFaceNames> faces = facesOf(path);
    std::int32_t index = 0;
    if (faces.size() > 1) {
        std::vector<std::string> items;
        for (const TFaceNames& face : faces) {
            items.push_back(FaceTitle(face));
        }
        const auto picked = dialogs_.PickFromList(
            {"Font Face", ExtractFileName(path) + " holds " + std::to_string(faces.size()) + " faces:", items});
        // A cancelled pick and an index outside the list are treated alike: the current font
        // stays. The check also keeps the use of the index below within the vector.
        if (!picked || *picked < 0 || *picked >= static_cast<std::int32_t>(faces.size())) {
            return;
        }
        index = *picked;
    }
    const TRenderInputs before = renderInputs();
    // A fresh value, so nothing but the size is taken over from the font in use before.
    TChosenFont font;
    font.Name = faces[static_cast<std::size_t>(index)].Family;
    font.Size = font_.Size;
    font.File = path;
    font.FaceIndex = index;
    font_ = font;
    notify(TEditorChange::Status);
    setNotice("Drawing in " + FaceTitle(faces[static_cast<std::size_t>(index)]) + " from " + ExtractFileName(path));
    if (CurrentSFT() && CurrentSFT()->TemplateIndex != -1) {
        rebuildTemplateDocument("Change Font", before);
    }
}

// Writes down how the open font was made, so that it can be made again. Only a document that still
// has its template can be described this way; for any other the command does nothing.
void TEditor::SaveFontRecipe() {
    if (!CurrentSFT() || CurrentSFT()->TemplateIndex == -1) {
        return;
    }
    const std::int32_t index = CurrentSFT()->TemplateIndex;
    const std::string templateName = TemplateFileName(index, CurrentSFT()->BMHeader.BitsPerPixel());
    // The name up to its last dot: "name.sft" gives "name" and the suggestion "name.json". Without
    // a dot, rfind yields npos and substr keeps the whole name.
    const std::string stem = templateName.substr(0, templateName.rfind('.'));
    const auto path = dialogs_.SaveFileName({"Save Recipe", kRecipeFilter, settings_.LastRecipe, "json", stem + ".json"});
    if (!path) {
        return;
    }
    TFontJob job;
    job.Request = currentRequest(index, CurrentSFT()->BMHeader.PaletteFollows());
    // The hand edits go with it, those waiting aside too: a later render may fit them again.
    job.Request.Edits = edited_.Aside();
    // Laid over the edits that wait aside: where both have an entry for the same code, the one now
    // in the font wins.
    for (const auto& [code, touchUp] : edited_.Edits().TouchUps) {
        job.Request.Edits.TouchUps[code] = touchUp;
    }
    for (const auto& [code, metric] : edited_.Edits().Metrics) {
        job.Request.Edits.Metrics[code] = metric;
    }
    job.Request.TextValues = edited_.State().TextValues;
    // Where the font was saved, or else the template's name beside the recipe.
    job.OutPath = savePath_.empty() ? templateName : savePath_;
    job.PaletteSource = palettePath_;
    // The window draws a substitute and says so; the recipe makes what the window made.
    job.AcceptSubstitute = report_.Substituted;
    SaveRecipe(TRecipe{{job}}, *path);
    settings_.LastRecipe = ExtractFileDir(*path);
    setNotice("Saved recipe " + *path);
}

void TEditor::OpenFontRecipe() {
    if (CurrentSFT() && !ConfirmSave()) {
        return;
    }
    const auto path = dialogs_.OpenFileName({"Open Recipe", kRecipeFilter, settings_.LastRecipe, "json", ""});
    if (!path) {
        return;
    }
    LoadFontRecipe(*path);
    settings_.LastRecipe = ExtractFileDir(*path);
}

// Makes one of a recipe's fonts and opens it as the document. Unsaved changes are not asked about
// here; OpenFontRecipe does that first.
void TEditor::LoadFontRecipe(const std::string& path) {
    const TRecipe recipe = LoadRecipe(path);
    const std::string name = ExtractFileName(path);
    if (recipe.Fonts.empty()) {
        throw EKerravelError(name + " holds no fonts");
    }
    std::size_t picked = 0;
    if (recipe.Fonts.size() > 1) {
        std::vector<std::string> items;
        for (const TFontJob& job : recipe.Fonts) {
            items.push_back(ExtractFileName(job.OutPath) + ": " + ChosenFontText(job.Request.Font));
        }
        const auto chosen = dialogs_.PickFromList(
            {"Open Recipe", name + " makes " + std::to_string(recipe.Fonts.size()) + " fonts; open which one?", items});
        // Leaving the list without a pick, or with an index outside it, ends the command before
        // anything has been read or replaced.
        if (!chosen || *chosen < 0 || *chosen >= static_cast<std::int32_t>(items.size())) {
            return;
        }
        picked = static_cast<std::size_t>(*chosen);
    }
    TFontJob job = recipe.Fonts[picked];
    // Everything is read and drawn before anything is replaced, so a recipe that cannot be made
    // keeps the open document and the window's choices.
    LoadJobPalette(job);
    // The recipe's hand edits become the document's own, so that they can be undone and survive
    // the next render like any other.
    TTemplateFontRequest unedited = job.Request;
    unedited.Edits = {};
    unedited.TextValues.reset();
    // Drawn without the recipe's edits, so that the document's unedited state is the bare template
    // font and the edits lie above it.
    auto document = renderedTemplate(unedited);
    const std::uint16_t ink = TemplateInk(job.Request);
    edited_.Reset(std::move(document), ink);
    // Set before the snapshot below is taken, so that the state carrying the hand edits holds
    // these values too.
    if (job.Request.TextValues) {
        edited_.Restore(edited_.WithTextValues(*job.Request.TextValues));
    }
    if (!job.Request.Edits.Empty()) {
        // All edits are first put aside, then Rerendered applies those that fit the glyphs and
        // leaves the rest aside. The second composing reuses the kept glyphs. It also writes the
        // report anew, which is why the warnings about edits left aside are added only after it.
        TEditedFont::TState kept = edited_.Snapshot();
        kept.Aside = job.Request.Edits;
        edited_.Restore(kept);
        edited_.Restore(edited_.Rerendered(renderedTemplate(unedited), ink));
        for (const std::string& line : kerravel::AsideEditLines(edited_.Aside(), job.Request.CodePage)) {
            report_.Warnings.push_back(line);
        }
    }
    // The steps above went straight to the document and not through commit, so the history starts
    // empty: undo can neither take the recipe apart nor reach the document that was open before.
    history_.Clear(false);
    font_ = job.Request.Font;
    palette_ = job.Request.Palette;
    palettePath_ = job.PaletteSource;
    paletteSource_ = job.PaletteSource.empty() ? std::string(kBuiltInPaletteName) : ExtractFileName(job.PaletteSource);
    selectedColor_ = job.Request.SelectedColor;
    choices_ = TRenderChoices{job.Request.Mode, job.Request.Style, job.Request.Options};
    StoreRenderChoices(choices_, settings_);
    codePage_ = job.Request.CodePage;
    notify(TEditorChange::Palette);
    notify(TEditorChange::Status);
    savePath_.clear();
    documentReplaced();
    setTitle("Kerravel - " + CurrentSFT()->FileName);
    UpdatePreview();
    notify(TEditorChange::Report);
    setNotice("Made " + ExtractFileName(job.OutPath) + " from the recipe " + name);
}

// Picks the drawing colour. On a template document the font is composed again in it, from the
// glyphs already drawn; otherwise the colour serves the pen and the characters added later.
void TEditor::PaletteClick(std::int32_t index) {
    const TRenderInputs before = renderInputs();
    selectedColor_ = index;
    const std::string warning = PickedColourWarning(palette_, paletteColours_, index);
    setNotice(SelectedColourText(palette_, index) + (warning.empty() ? std::string() : "; careful: " + warning));
    if (CurrentSFT() && CurrentSFT()->TemplateIndex != -1) {
        rebuildTemplateDocument("Colour Pick", before);
    }
}

// Builds the picture of the document anew in the current palette. If there is none to build, the
// earlier picture stays and the view is not told. To be called after any step that changes the
// pixels, widths or colours shown.
void TEditor::UpdatePreview() {
    auto preview = BuildPreview(CurrentSFT(), palette_);
    if (!preview) {
        return;
    }
    picture_ = std::move(*preview);
    notify(TEditorChange::Picture);
}

void TEditor::ExportBitmap() {
    if (!CurrentSFT()) {
        return;
    }
    const std::string suggestion = SuggestedExportName(ExtractFileName(CurrentSFT()->FileName));
    const auto path = dialogs_.SaveFileName({"Save  As Bitmap", kBitmapFilter, settings_.LastExportBitmap, "bmp", suggestion});
    if (!path) {
        return;
    }
    const std::uint32_t others = OtherHardLinks(*path);
    if (picture_) {
        // The qualified name is needed: inside the class, the plain one finds this method and not
        // the function that writes the file.
        kerravel::ExportBitmap(*picture_, *path);
    }
    settings_.LastExportBitmap = ExtractFileDir(*path);
    // The notice speaks of an export only if there was a picture with pixels to write.
    if (picture_ && picture_->Width > 0 && picture_->Height > 0) {
        setNotice(savedNotice("Exported ", *path, others));
    }
}

// Changes the page that says which characters the codes stand for. A template document is drawn
// again in it, as a code may now mean another letter; any other document keeps its glyphs and only
// the report and the names change.
void TEditor::SetCodePage(std::int32_t codePage) {
    // Its table first: a page the C library cannot convert changes nothing.
    (void)CodeTableOf(codePage);
    const TRenderInputs before = renderInputs();
    codePage_ = codePage;
    if (CurrentSFT() && CurrentSFT()->TemplateIndex != -1) {
        rebuildTemplateDocument("Code Page", before);
        return;
    }
    // Set before the undo step below captures the later inputs, so that redo brings back a report
    // that names the new page.
    report_.CodePage = codePage;
    // The saved file opens in this page next time.
    if (CurrentSFT() && !savePath_.empty() &&
        RecentCodePage(settings_.RecentFiles, settings_.RecentCodePages, savePath_) != codePage) {
        AddRecentFile(savePath_, codePage);
    }
    if (CurrentSFT()) {
        // The glyphs stay as they are and no file records the page, so the step changes nothing
        // to save; undone, the page names the characters again as before.
        commit(TStepKind::CodePage, "Code Page", edited_.Snapshot(), false, false,
               [this, before, after = renderInputs()](bool redone) {
                   const TRenderInputs& inputs = redone ? after : before;
                   codePage_ = inputs.CodePage;
                   report_ = inputs.Report;
               });
    }
    notify(TEditorChange::Report);
    // The same glyphs, but what they stand for changed: the sample line is mapped again.
    if (CurrentSFT()) {
        notify(TEditorChange::Picture);
    }
}

// The picture a dialog shows of characters not yet added. Nothing is changed in the document, and
// a failure is shown to the user and leaves the result empty.
std::optional<TPreview> TEditor::PreviewAddedCharacters(const TAddCharsRequest& request) {
    std::optional<TPreview> preview;
    if (!CurrentSFT()) {
        return preview;
    }
    RunCommand([&] {
        // Works on a copy in which the window's own palette and choices replace those of the
        // request. Codes the font already has are taken out before drawing, just as AddCharacters
        // does, so the preview matches the result.
        TAddCharsRequest asked = request;
        asked.Palette = palette_;
        asked.Choices = choices_;
        asked = WithoutPresentCodes(*CurrentSFT(), asked);
        const TBMImage strip =
            AddedCharactersPreview(*CurrentSFT(), asked, RenderAddedGlyphs(asked, rendererOf(choices_.Mode)));
        preview = CurrentSFT()->BMHeader.BitsPerPixel() == 16 ? Preview16Bit(strip) : Preview8Bit(strip, palette_);
    });
    return preview;
}

// Makes a changed copy the document and cuts its tie to the template. Afterwards a change of font
// or colour no longer redraws it, which would lose the characters added or removed. It needs an
// open document, whose template index is remembered for undo.
void TEditor::commitOwnFont(const std::string& step, std::unique_ptr<TSFTFile> changed, const TRenderReport& report) {
    // The hand edits are in the changed font's pixels now: no template draws it again, so they
    // have nothing left to be made again on.
    TEditedFont::TState next;
    // The palette and its flags are read first, because the move below leaves changed empty.
    next.PaletteIncluded = changed->BMHeader.PaletteIncluded();
    next.Palette = changed->Palette;
    next.Unedited = std::move(changed);
    // The index and both reports are captured while the old document is still in place. The
    // template index is set apart from the state, so the step has to put it back itself: undo
    // gives the font its template again, and redo takes it away.
    commit(TStepKind::OwnFont, step, next, true, false,
           [this, templateBefore = CurrentSFT()->TemplateIndex, before = report_, after = report](bool redone) {
               edited_.SetTemplateIndex(redone ? -1 : templateBefore);
               report_ = redone ? after : before;
           });
    edited_.SetTemplateIndex(-1);
    report_ = report;
    UpdatePreview();
    notify(TEditorChange::Report);
}

// Draws new characters in the window's font and adds them to the open one. The dialog gets a
// proposal and a function for its preview; the document changes only after it closes with a
// choice.
void TEditor::AddCharacters() {
    if (!CurrentSFT()) {
        return;
    }
    TAddCharsRequest proposal;
    proposal.Font = font_;
    proposal.CodePage = codePage_;
    proposal.SelectedColor = selectedColor_;
    proposal.Palette = palette_;
    // Drawn as the font's own glyphs were, so that the new ones match them.
    proposal.Choices = choices_;
    const TAddCharsDialog dialog{*CurrentSFT(), proposal,
                                 [this](const TAddCharsRequest& request) { return PreviewAddedCharacters(request); },
                                 *this};
    const std::optional<TAddCharsRequest> chosen = dialogs_.ChooseCharactersToAdd(dialog);
    if (!chosen) {
        return;
    }
    TAddCharsRequest request = *chosen;
    // The window's palette and choices are set once more on what the dialog returned, so the
    // glyphs are drawn just as the preview showed them.
    request.Palette = palette_;
    request.Choices = choices_;
    request = WithoutPresentCodes(*CurrentSFT(), request);
    // Drawn and added to a copy, so that a refusal keeps the document as it was.
    const TGlyphSet glyphs = RenderAddedGlyphs(request, rendererOf(choices_.Mode));
    std::unique_ptr<TSFTFile> added = CopyDocument(*CurrentSFT());
    const TRenderReport report = AddGlyphs(*added, request, glyphs);
    commitOwnFont("Add Characters", std::move(added), report);
}

void TEditor::RemoveCharacters() {
    if (!CurrentSFT()) {
        return;
    }
    const auto codes = dialogs_.ChooseCharactersToRemove(*CurrentSFT(), codePage_);
    if (!codes) {
        return;
    }
    std::unique_ptr<TSFTFile> removed = CopyDocument(*CurrentSFT());
    // Tried on the copy before any question is asked: a removal that is refused throws here, and
    // the user does not confirm something that cannot be done.
    kerravel::RemoveCharacters(*removed, *codes, codePage_);
    if (const auto why = DefaultCharacterRemoval(*CurrentSFT(), *codes, codePage_);
        why && dialogs_.Confirm(*why + ".\n\nRemove it all the same?") != TConfirmAnswer::Yes) {
        return;
    }
    // What the report said of the codes that left no longer describes the font.
    TRenderReport report = report_;
    auto gone = [&codes](std::uint8_t code) { return std::find(codes->begin(), codes->end(), code) != codes->end(); };
    // Both lists of the copied report lose the removed codes: with 65 and 66 removed, a list of 65
    // and 200 keeps only 200. The current report is left alone, since undo needs it as it was.
    for (std::vector<std::uint8_t>* listed : {&report.MissingCodes, &report.ClippedCodes}) {
        listed->erase(std::remove_if(listed->begin(), listed->end(), gone), listed->end());
    }
    commitOwnFont("Remove Characters", std::move(removed), report);
}

// Follows each undo or redo. The step restores the document; the picture and the report shown are
// brought up to date here.
void TEditor::historyMoved() {
    // A font without a strip has no picture to show again; its palette can still be undone.
    if (CurrentSFT() && CurrentSFT()->Images.Count() > 0) {
        UpdatePreview();
    }
    notify(TEditorChange::Report);
}

void TEditor::Undo() {
    if (history_.CanUndo()) {
        history_.Undo();
        historyMoved();
    }
}

void TEditor::Redo() {
    if (history_.CanRedo()) {
        history_.Redo();
        historyMoved();
    }
}

// Paints strip pixels with the pen or the background value. The result tells whether any pixel
// changed. With continues set, the step may join the one before it, so that a stroke drawn in
// several calls is undone as one.
bool TEditor::PaintPixels(const std::vector<TStripPoint>& points, bool background, bool continues) {
    if (!CurrentSFT()) {
        return false;
    }
    // The value depends on the depth of the document: background takes the one its header gives,
    // the pen one made from the palette and the picked colour.
    const std::uint16_t value = background ? BackgroundValue(CurrentSFT()->BMHeader)
                                           : PenValue(CurrentSFT()->BMHeader.BitsPerPixel(), palette_,
                                                      static_cast<std::uint8_t>(selectedColor_));
    std::vector<TPaintPixel> pixels;
    pixels.reserve(points.size());
    for (const TStripPoint& point : points) {
        pixels.push_back(TPaintPixel{point.X, point.Y, value});
    }
    if (!commit(TStepKind::DrawPixels, "Draw Pixels", edited_.Painted(pixels), true, continues)) {
        return false;
    }
    UpdatePreview();
    return true;
}

void TEditor::SetCharacterWidth(std::uint16_t code, std::int32_t width, bool continues) {
    if (CurrentSFT()) {
        commit(TStepKind::ChangeWidth, "Change Width", edited_.Resized(code, width), true, continues);
        UpdatePreview();
    }
}

// Sets gap, space advance and default character together. All changed values are checked before
// the commit, so one that is refused throws and leaves the other two unapplied as well.
void TEditor::SetTextValues(const TTextValues& values) {
    if (!CurrentSFT()) {
        return;
    }
    const TTextValues now = CurrentSFT()->Header.TextValues();
    struct TField {
        const char* Name;
        const char* Step;
        std::int32_t Before;
        std::int32_t After;
        TRange Range;
    };
    const TField fields[] = {
        {"gap", "Change Gap", now.Gap, values.Gap, kGapValues},
        {"space advance", "Change Space Advance", now.SpaceAdvance, values.SpaceAdvance, kSpaceAdvances},
        {"default character", "Change Default Character", now.DefaultChar, values.DefaultChar, kDefaultCharCodes},
    };
    // Named for the one value changed, as the dialog changes them.
    std::string step;
    for (const TField& field : fields) {
        if (field.Before != field.After) {
            // A value the file came with may stay as it is; only a new one must be one the games take.
            CheckTextValue(field.Name, field.After, field.Range);
            // The first change found gives the step its own name and a further one turns it into
            // the general name: a new gap alone reads "Change Gap", a new gap and default
            // character read "Change Header Values".
            step = step.empty() ? field.Step : "Change Header Values";
        }
    }
    if (commit(TStepKind::ChangeTextValues, step, edited_.WithTextValues(values))) {
        UpdatePreview();
    }
}

void TEditor::ShiftCharacterInk(std::uint16_t code, std::int32_t dx) {
    if (CurrentSFT()) {
        commit(TStepKind::ShiftInk, "Shift Ink", edited_.Shifted(code, dx));
        UpdatePreview();
    }
}

// Replaces the strip's pixels with those of a picture as one undo step. The document must have its
// strip, image 0. The values are all worked out before any is painted, so a picture that is
// refused changes nothing.
void TEditor::ImportStrip(const TStripImage& image) {
    if (!CurrentSFT()) {
        return;
    }
    // Painted like any pixel, so that on a template font the import survives a render too.
    const TBMImageView strip = CurrentSFT()->Images.Get(0);
    const std::vector<std::uint16_t> values = StripValuesFromImage(*CurrentSFT(), image, palette_);
    std::vector<TPaintPixel> pixels;
    pixels.reserve(values.size());
    for (std::int32_t y = 0; y < strip.Height; ++y) {
        for (std::int32_t x = 0; x < strip.Width; ++x) {
            // The values lie row by row: in a strip 200 wide, the pixel at x 5, y 3 is number 605.
            // The casts come before the multiplication so that it is done in std::size_t.
            pixels.push_back(TPaintPixel{x, y, values[static_cast<std::size_t>(y) * static_cast<std::size_t>(strip.Width) +
                                                      static_cast<std::size_t>(x)]});
        }
    }
    commit(TStepKind::ImportStrip, "Import Strip Image", edited_.Painted(pixels));
    UpdatePreview();
}

// The caller supplies the function that reads the picture and is told the size of the strip. The
// folder is remembered only after the import went through.
void TEditor::OpenStripImage(const std::function<TStripImage(const std::string&, const TStripSize&)>& read) {
    if (!CurrentSFT()) {
        return;
    }
    // Where the strip was exported to is where its edited picture comes back from.
    const auto path =
        dialogs_.OpenFileName({"Import Strip Image", kStripImageFilter, settings_.LastExportBitmap, "bmp", ""});
    if (!path) {
        return;
    }
    ImportStrip(read(*path, StripSizeOf(*CurrentSFT())));
    settings_.LastExportBitmap = ExtractFileDir(*path);
    setNotice("Imported " + *path);
}

void TEditor::DropAsideEdits() {
    // The warnings are matched by their exact text, so they have to go while the edits are still
    // aside: after the commit there would be no lines left to compare with.
    if (CurrentSFT() && !edited_.Aside().Empty()) {
        // A recipe opened with them reported them; dropped, they are no longer news.
        for (const std::string& line : AsideEditLines()) {
            report_.Warnings.erase(std::remove(report_.Warnings.begin(), report_.Warnings.end(), line),
                                   report_.Warnings.end());
        }
        // The font itself does not change; only what a recipe would keep of it.
        commit(TStepKind::DropAside, "Drop Edits Aside", edited_.WithoutAside(), false);
        notify(TEditorChange::Report);
    }
}

void TEditor::CompareWith() {
    const auto path = dialogs_.OpenFileName({"Compare With Font", kFontFilter, settings_.LastOpenFont, "sft", ""});
    if (path) {
        LoadComparison(*path);
    }
}

// Holds a second font beside the document, which is itself untouched. If the file cannot be read,
// the assignment is not reached and an earlier comparison stays.
void TEditor::LoadComparison(const std::string& path) {
    compared_ = ReadInputFont(path);
    comparedPath_ = path;
    notify(TEditorChange::Comparison);
    setNotice("Comparing with " + path);
}

void TEditor::CloseComparison() {
    if (compared_) {
        compared_.reset();
        comparedPath_.clear();
        notify(TEditorChange::Comparison);
    }
}

// Worked out anew at each call, so it follows the edits made since the other font was loaded. That
// font is side A and the open document side B; without both there is no result.
std::optional<TFontComparison> TEditor::Comparison() const {
    if (!compared_ || !CurrentSFT()) {
        return std::nullopt;
    }
    return CompareFonts(*compared_, *CurrentSFT());
}

void TEditor::AddRecentFile(const std::string& path, std::int32_t codePage) {
    kerravel::AddRecentFile(settings_.RecentFiles, settings_.RecentCodePages, path, codePage);
    notify(TEditorChange::RecentFiles);
}

// Opens a font whose path is already known, with the same question about unsaved changes as
// OpenFont but without touching the folder its dialog starts in.
void TEditor::OpenFontPath(const std::string& path) {
    if (CurrentSFT() && !ConfirmSave()) {
        return;
    }
    LoadFont(path);
    history_.MarkSaved();
}

void TEditor::RecentFileClick(const std::string& path) {
    // A copy: the load rebuilds the menu whose item holds the caller's string.
    const std::string entry = path;  // NOLINT(performance-unnecessary-copy-initialization)
    // Only a font replaces the document and so asks about saving; any other entry is loaded as a
    // palette.
    if (IsFontPath(entry)) {
        OpenFontPath(entry);
    } else {
        LoadPalette(entry);
    }
}

// A build keeps the manual beside the program; an installed program keeps it with the documentation.
void TEditor::ShowHelp() {
    for (const std::string& folder : {desktop_.ProgramFolder(), desktop_.DocumentationFolder()}) {
        if (folder.empty()) {
            continue;  // never the working folder
        }
        const std::string helpPath = (std::filesystem::path(folder) / kHelpFileName).string();
        std::error_code error;
        // The form with an error code does not throw: a folder that cannot be read counts as one
        // without the manual, and the search goes on.
        if (std::filesystem::is_regular_file(helpPath, error)) {
            // The first manual found settles the matter. If no program opens it, the user is told
            // so and the next folder is not tried.
            if (!desktop_.OpenDocument(helpPath)) {
                dialogs_.ShowWarning("No program could open \"" + helpPath + "\"");
            }
            return;
        }
    }
    dialogs_.ShowWarning(std::string("Cannot find \"") + kHelpFileName + "\"");
}

void TEditor::OpenLink(const std::string& url) { desktop_.OpenUrl(url); }

void TEditor::ShowAbout() { dialogs_.ShowAbout(); }

}  // namespace kerravel
