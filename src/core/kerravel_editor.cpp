#include "kerravel_editor.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "kerravel_palette.h"
#include "kerravel_recent.h"
#include "kerravel_template_font.h"
#include "kerravel_templates.h"
#include "lec_errors.h"
#include "lec_paths.h"

namespace kerravel {

const char* const kFontFilter = "LucasArts SFT font (*.sft)|*.sft";
const char* const kPaletteFilter =
    "All palettes|*.cmp;*.bm;*.sft;*.pal;*.gpl;*.act;*.bmp;*.png|"
    "LucasArts CMP palette (*.cmp)|*.cmp|LucasArts BM palette (*.bm)|*.bm|LucasArts SFT palette (*.sft)|*.sft|"
    "PaintShop palette (*.pal)|*.pal|GIMP palette (*.gpl)|*.gpl|Photoshop palette (*.act)|*.act|"
    "Indexed bitmap (*.bmp)|*.bmp|Indexed PNG image (*.png)|*.png";
const char* const kBitmapFilter = "Windows bitmap (*.bmp)|*.bmp";
const char* const kStripImageFilter =
    "Strip images (*.bmp;*.png)|*.bmp;*.png|Windows bitmap (*.bmp)|*.bmp|PNG image (*.png)|*.png";
const char* const kHelpFileName = "kerravel.html";

TPlacement ClampPlacement(TSettings& settings, std::int32_t screenWidth, std::int32_t screenHeight) {
    // At most the screen: a stored 2147483647 would ask for a window of gigabytes.
    settings.FormWidth = std::clamp(settings.FormWidth, kDesignFormWidth, std::max(screenWidth, kDesignFormWidth));
    settings.FormHeight =
        std::clamp(settings.FormHeight, kDesignFormHeight, std::max(screenHeight, kDesignFormHeight));
    if (settings.FormLeft < 0) {
        settings.FormLeft = 0;
    }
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

std::string ErrorReportText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
        return message + ".";
    }
    return message;
}

TEditor::TEditor(TSettings& settings, TUserDialogs& dialogs, TTextRenderer& renderer, TDesktop& desktop)
    : palette_(DefaultPalette()), settings_(settings), dialogs_(dialogs), renderer_(renderer), desktop_(desktop) {}

bool TEditor::RunCommand(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const EFileAccessError& error) {
        dialogs_.ShowMessage(error.what());
    } catch (const std::bad_alloc&) {
        dialogs_.ShowError(ErrorReportText(EOutOfMemory().what()));
    } catch (const std::exception& error) {
        dialogs_.ShowError(ErrorReportText(error.what()));
    }
    return false;
}

void TEditor::notify(TEditorChange what) {
    if (view_ != nullptr) {
        view_->EditorChanged(what);
    }
}

void TEditor::setTitle(const std::string& title) {
    title_ = title;
    notify(TEditorChange::Title);
}

void TEditor::FormCreate() {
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

void TEditor::FormClose(bool maximized, const TPlacement& normalPlacement) {
    settings_.FormMaximized = maximized;
    if (!maximized) {
        settings_.FormLeft = normalPlacement.Left;
        settings_.FormTop = normalPlacement.Top;
        settings_.FormWidth = normalPlacement.Width;
        settings_.FormHeight = normalPlacement.Height;
    }
    settings_.FontName = font_.Name;
    settings_.FontSize = font_.Size;
    currentSFT_.reset();
}

std::unique_ptr<TSFTFile> TEditor::renderedTemplate(std::int32_t index, bool includePalette) {
    TTemplateFontRequest request;
    request.TemplateIndex = index;
    request.Font = font_;
    request.Palette = palette_;
    request.SelectedColor = selectedColor_;
    request.IncludePalette = includePalette;
    request.Options = renderOptions_;
    if (!kept_ || kept_->TemplateIndex != index || kept_->Font != font_ || kept_->Options != renderOptions_) {
        kept_.reset();
        kept_ = TKeptGlyphs{index, font_, renderOptions_, RenderTemplateGlyphs(index, renderer_, font_, renderOptions_)};
    }
    auto document = ComposeTemplateFont(request, kept_->Glyphs);
    report_ = ReportTemplateFont(request, kept_->Glyphs);
    NoteIndices(report_, document->Images.Get(0));
    return document;
}

std::uint16_t TEditor::templateInk() const { return StripInkIndex(palette_, selectedColor_); }

bool TEditor::commit(const std::string& step, const TEditedFont::TState& next, bool counts, bool merge,
                     std::function<void(bool redone)> restored) {
    const TEditedFont::TState before = edited_.Snapshot();
    // A click on a pixel already of that colour is no change to save or undo.
    if (next.Unedited == before.Unedited && next.Edits == before.Edits && next.Aside == before.Aside &&
        next.Ink == before.Ink && next.PaletteIncluded == before.PaletteIncluded && next.Palette == before.Palette &&
        !restored) {
        return false;
    }
    auto change = std::make_unique<TFontChange>(step, edited_, before, next, counts);
    change->Restored = std::move(restored);
    edited_.Restore(next);
    history_.Push(std::move(change), merge);
    return true;
}

void TEditor::rebuildTemplateDocument(const std::string& step, const TRenderInputs& before) {
    // A palette included before the re-render stays included, in the current colours.
    auto document = renderedTemplate(currentSFT_->TemplateIndex, currentSFT_->BMHeader.PaletteIncluded() == 2);
    // The hand edits are made again on the new glyphs where they still fit.
    const TEditedFont::TState next = edited_.Rerendered(std::move(document), templateInk());
    commit(step, next, true, false, [this, before, after = renderInputs()](bool redone) {
        const TRenderInputs& inputs = redone ? after : before;
        font_ = inputs.Font;
        selectedColor_ = inputs.SelectedColor;
        renderOptions_ = inputs.Options;
        report_ = inputs.Report;
        notify(TEditorChange::Palette);
        notify(TEditorChange::Status);
    });
    UpdatePreview();
    notify(TEditorChange::Report);
}

void TEditor::NewFont() {
    if (currentSFT_ && !ConfirmSave()) {
        return;
    }
    const auto index = dialogs_.ChooseTemplate();
    if (!index) {
        return;
    }
    // Rendered before it replaces anything, so a font that cannot be drawn keeps the open document.
    auto document = renderedTemplate(*index, false);
    edited_.Reset(std::move(document), templateInk());
    history_.Clear(false);
    savePath_.clear();
    documentReplaced();
    setTitle("Kerravel - " + currentSFT_->FileName);
    UpdatePreview();
    notify(TEditorChange::Report);
}

void TEditor::OpenFont() {
    if (currentSFT_ && !ConfirmSave()) {
        return;
    }
    const auto path = dialogs_.OpenFileName({"Open LucasArts Font", kFontFilter, settings_.LastOpenFont, "sft", ""});
    if (!path) {
        return;
    }
    LoadFont(*path);
    settings_.LastOpenFont = ExtractFileDir(*path);
    history_.MarkSaved();
}

void TEditor::LoadFont(const std::string& path) {
    auto document = TSFTFile::CreateFromFile(path);
    edited_.Reset(std::move(document));
    history_.Clear(true);
    savePath_ = path;
    documentReplaced();
    setTitle("Kerravel - " + ExtractFileName(path));
    UpdatePreview();
    report_ = TRenderReport{};
    notify(TEditorChange::Report);
    AddRecentFile(path);
}

bool TEditor::ConfirmSave() {
    if (!Modified() || !currentSFT_) {
        return true;
    }
    switch (dialogs_.Confirm("Save changes to " + ExtractFileName(currentSFT_->FileName) + "?")) {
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

void TEditor::SaveFont() {
    if (!currentSFT_) {
        return;
    }
    if (savePath_.empty()) {
        (void)saveFontAs();
        return;
    }
    saveTo(savePath_);
}

void TEditor::SaveFontAs() {
    if (currentSFT_) {
        (void)saveFontAs();
    }
}

bool TEditor::saveFontAs() {
    const auto path = dialogs_.SaveFileName(
        {"Save As Font", kFontFilter, settings_.LastSaveFont, "sft", ExtractFileName(currentSFT_->FileName)});
    if (!path) {
        return false;
    }
    saveTo(*path);
    settings_.LastSaveFont = ExtractFileDir(*path);
    return true;
}

void TEditor::saveTo(const std::string& path) {
    currentSFT_->SaveToFile(path);
    history_.MarkSaved();
    savePath_ = path;
    setNotice("Saved " + path);
}

void TEditor::setNotice(const std::string& text) {
    notice_ = text;
    notify(TEditorChange::Notice);
}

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

void TEditor::ChangeFont() {
    const auto font = dialogs_.ChooseFont(font_);
    if (!font) {
        return;
    }
    const TRenderInputs before = renderInputs();
    font_ = *font;
    notify(TEditorChange::Status);
    if (currentSFT_ && currentSFT_->TemplateIndex != -1) {
        rebuildTemplateDocument("Change Font", before);
    }
}

void TEditor::ShowInformation() {
    if (!currentSFT_) {
        return;
    }
    const TWidthEdit editWidth = [this](std::uint16_t code, std::int32_t width) -> const TSFTFile* {
        return RunCommand([&] { SetCharacterWidth(code, width); }) ? currentSFT_.get() : nullptr;
    };
    if (const auto chosen = dialogs_.ShowFontInfo(*currentSFT_, selectedChar_, editWidth)) {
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
        if (!result.Message.empty()) {
            dialogs_.ShowMessage(result.Message);
        }
        return;
    }
    palette_ = loaded;
    notify(TEditorChange::Palette);
    AddRecentFile(path);
    paletteSource_ = ExtractFileName(path);
    notify(TEditorChange::Status);
    if (currentSFT_) {
        if (currentSFT_->BMHeader.PaletteIncluded() == 2) {
            // Undone like any change, yet counted as none: the unsaved-changes flag stays as it was.
            commit("Load Palette", edited_.WithPalette(2, palette_), false);
        }
        if (currentSFT_->BMHeader.BitsPerPixel() == 8) {
            UpdatePreview();
        }
    }
    // Told in a box, once the grid shows the new colours: the black entries after a short palette
    // look like colours to pick, and the status bar only names the file.
    if (!result.Notice.empty()) {
        dialogs_.ShowMessage(result.Notice);
    }
}

void TEditor::IncludePalette() {
    if (!currentSFT_) {
        return;
    }
    const std::string name = ExtractFileName(currentSFT_->FileName);
    if (currentSFT_->BMHeader.PaletteIncluded() == 2) {
        setNotice(name + " already carries a palette");
        return;
    }
    commit("Include Palette", edited_.WithPalette(2, palette_));
    setNotice("Palette " + paletteSource_ + " included in " + name);
}

void TEditor::SetRenderOptions(const TRenderOptions& options) {
    const TRenderInputs before = renderInputs();
    renderOptions_ = options;
    if (currentSFT_ && currentSFT_->TemplateIndex != -1) {
        rebuildTemplateDocument("Rendering Options", before);
    }
}

void TEditor::PaletteClick(std::int32_t index) {
    const TRenderInputs before = renderInputs();
    selectedColor_ = index;
    setNotice(SelectedColourText(palette_, index));
    if (currentSFT_ && currentSFT_->TemplateIndex != -1) {
        rebuildTemplateDocument("Colour Pick", before);
    }
}

void TEditor::UpdatePreview() {
    auto preview = BuildPreview(currentSFT_.get(), palette_);
    if (!preview) {
        return;
    }
    picture_ = std::move(*preview);
    notify(TEditorChange::Picture);
}

void TEditor::ExportBitmap() {
    if (!currentSFT_) {
        return;
    }
    const std::string suggestion = SuggestedExportName(ExtractFileName(currentSFT_->FileName));
    const auto path = dialogs_.SaveFileName({"Save  As Bitmap", kBitmapFilter, settings_.LastExportBitmap, "bmp", suggestion});
    if (!path) {
        return;
    }
    if (picture_) {
        kerravel::ExportBitmap(*picture_, *path);
    }
    settings_.LastExportBitmap = ExtractFileDir(*path);
    if (picture_ && picture_->Width > 0 && picture_->Height > 0) {
        setNotice("Exported " + *path);
    }
}

void TEditor::historyMoved() {
    // A font without a strip has no picture to show again; its palette can still be undone.
    if (currentSFT_ && currentSFT_->Images.Count() > 0) {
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

bool TEditor::PaintPixels(const std::vector<TStripPoint>& points, bool background, bool continues) {
    if (!currentSFT_) {
        return false;
    }
    const std::uint16_t value =
        background ? 0 : PenValue(currentSFT_->BMHeader.BitsPerPixel(), palette_, static_cast<std::uint8_t>(selectedColor_));
    std::vector<TPaintPixel> pixels;
    pixels.reserve(points.size());
    for (const TStripPoint& point : points) {
        pixels.push_back(TPaintPixel{point.X, point.Y, value});
    }
    if (!commit("Draw Pixels", edited_.Painted(pixels), true, continues)) {
        return false;
    }
    UpdatePreview();
    return true;
}

void TEditor::SetCharacterWidth(std::uint16_t code, std::int32_t width, bool continues) {
    if (currentSFT_) {
        commit("Change Width", edited_.Resized(code, width), true, continues);
        UpdatePreview();
    }
}

void TEditor::ShiftCharacterInk(std::uint16_t code, std::int32_t dx) {
    if (currentSFT_) {
        commit("Shift Ink", edited_.Shifted(code, dx));
        UpdatePreview();
    }
}

void TEditor::ImportStrip(const TStripImage& image) {
    if (!currentSFT_) {
        return;
    }
    // Painted like any pixel, so that on a template font the import survives a render too.
    const TBMImageView strip = currentSFT_->Images.Get(0);
    const std::vector<std::uint16_t> values = StripValuesFromImage(*currentSFT_, image, palette_);
    std::vector<TPaintPixel> pixels;
    pixels.reserve(values.size());
    for (std::int32_t y = 0; y < strip.Height; ++y) {
        for (std::int32_t x = 0; x < strip.Width; ++x) {
            pixels.push_back(TPaintPixel{x, y, values[static_cast<std::size_t>(y) * static_cast<std::size_t>(strip.Width) +
                                                      static_cast<std::size_t>(x)]});
        }
    }
    commit("Import Strip Image", edited_.Painted(pixels));
    UpdatePreview();
}

void TEditor::OpenStripImage(const std::function<TStripImage(const std::string&)>& read) {
    if (!currentSFT_) {
        return;
    }
    // Where the strip was exported to is where its edited picture comes back from.
    const auto path =
        dialogs_.OpenFileName({"Import Strip Image", kStripImageFilter, settings_.LastExportBitmap, "bmp", ""});
    if (!path) {
        return;
    }
    ImportStrip(read(*path));
    settings_.LastExportBitmap = ExtractFileDir(*path);
    setNotice("Imported " + *path);
}

void TEditor::DropAsideEdits() {
    if (currentSFT_ && !edited_.Aside().Empty()) {
        // The font itself does not change; only what a recipe would keep of it.
        commit("Drop Edits Aside", edited_.WithoutAside(), false);
        notify(TEditorChange::Report);
    }
}

void TEditor::CompareWith() {
    const auto path = dialogs_.OpenFileName({"Compare With Font", kFontFilter, settings_.LastOpenFont, "sft", ""});
    if (path) {
        LoadComparison(*path);
    }
}

void TEditor::LoadComparison(const std::string& path) {
    compared_ = TSFTFile::CreateFromFile(path);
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

std::optional<TFontComparison> TEditor::Comparison() const {
    if (!compared_ || !currentSFT_) {
        return std::nullopt;
    }
    return CompareFonts(*compared_, *currentSFT_);
}

void TEditor::AddRecentFile(const std::string& path) {
    kerravel::AddRecentFile(settings_.RecentFiles, path);
    notify(TEditorChange::RecentFiles);
}

void TEditor::OpenFontPath(const std::string& path) {
    if (currentSFT_ && !ConfirmSave()) {
        return;
    }
    LoadFont(path);
    history_.MarkSaved();
}

void TEditor::RecentFileClick(const std::string& path) {
    // A copy: the load rebuilds the menu whose item holds the caller's string.
    const std::string entry = path;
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
        if (std::filesystem::is_regular_file(helpPath, error)) {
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
