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
    modified_ = false;
    currentSFT_.reset();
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

std::unique_ptr<TSFTFile> TEditor::renderedTemplate(std::int32_t index, bool includePalette,
                                                    std::int32_t codePage) {
    TTemplateFontRequest request;
    request.TemplateIndex = index;
    request.Font = font_;
    request.Palette = palette_;
    request.SelectedColor = selectedColor_;
    request.IncludePalette = includePalette;
    request.Options = renderOptions_;
    request.CodePage = codePage;
    if (!kept_ || kept_->TemplateIndex != index || kept_->Font != font_ || kept_->Options != renderOptions_ ||
        kept_->CodePage != codePage) {
        kept_.reset();
        kept_ = TKeptGlyphs{index, font_, renderOptions_, codePage,
                            RenderTemplateGlyphs(index, renderer_, font_, renderOptions_, codePage)};
    }
    auto document = ComposeTemplateFont(request, kept_->Glyphs);
    report_ = ReportTemplateFont(request, kept_->Glyphs);
    NoteIndices(report_, document->Images.Get(0));
    return document;
}

void TEditor::rebuildTemplateDocument() {
    // A palette included before the re-render stays included, in the current colours.
    auto document =
        renderedTemplate(currentSFT_->TemplateIndex, currentSFT_->BMHeader.PaletteIncluded() == 2, codePage_);
    currentSFT_ = std::move(document);
    UpdatePreview();
    notify(TEditorChange::Report);
    modified_ = true;
}

void TEditor::NewFont() {
    if (currentSFT_ && !ConfirmSave()) {
        return;
    }
    const auto choice = dialogs_.ChooseTemplate(settings_.NewFontCodePage);
    if (!choice) {
        return;
    }
    // Rendered before it replaces anything, so a font that cannot be drawn keeps the open document
    // and its code page.
    auto document = renderedTemplate(choice->TemplateIndex, false, choice->CodePage);
    currentSFT_ = std::move(document);
    codePage_ = choice->CodePage;
    settings_.NewFontCodePage = choice->CodePage;
    savePath_.clear();
    documentReplaced();
    setTitle("Kerravel - " + currentSFT_->FileName);
    UpdatePreview();
    notify(TEditorChange::Report);
    modified_ = true;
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
    modified_ = false;
}

void TEditor::LoadFont(const std::string& path) {
    auto document = TSFTFile::CreateFromFile(path);
    currentSFT_ = std::move(document);
    savePath_ = path;
    documentReplaced();
    setTitle("Kerravel - " + ExtractFileName(path));
    // A file does not say which page it was made for: the default until the user picks another.
    codePage_ = kDefaultCodePage;
    UpdatePreview();
    report_ = TRenderReport{};
    notify(TEditorChange::Report);
    AddRecentFile(path);
}

bool TEditor::ConfirmSave() {
    if (!modified_ || !currentSFT_) {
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
    modified_ = false;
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
    const auto font = dialogs_.ChooseFont(font_, codePage_);
    if (!font) {
        return;
    }
    font_ = *font;
    notify(TEditorChange::Status);
    if (currentSFT_ && currentSFT_->TemplateIndex != -1) {
        rebuildTemplateDocument();
    }
}

void TEditor::ShowInformation() {
    if (!currentSFT_) {
        return;
    }
    if (const auto chosen = dialogs_.ShowFontInfo(*currentSFT_, selectedChar_, codePage_)) {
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
            currentSFT_->Palette = palette_;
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
    currentSFT_->BMHeader.SetPaletteIncluded(2);
    currentSFT_->Palette = palette_;
    modified_ = true;
    setNotice("Palette " + paletteSource_ + " included in " + name);
}

void TEditor::SetRenderOptions(const TRenderOptions& options) {
    renderOptions_ = options;
    if (currentSFT_ && currentSFT_->TemplateIndex != -1) {
        rebuildTemplateDocument();
    }
}

void TEditor::PaletteClick(std::int32_t index) {
    selectedColor_ = index;
    setNotice(SelectedColourText(palette_, index));
    if (currentSFT_ && currentSFT_->TemplateIndex != -1) {
        rebuildTemplateDocument();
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

void TEditor::SetCodePage(std::int32_t codePage) {
    // Its table first: a page the C library cannot convert changes nothing.
    (void)CodeTableOf(codePage);
    codePage_ = codePage;
    if (currentSFT_ && currentSFT_->TemplateIndex != -1) {
        rebuildTemplateDocument();
        return;
    }
    report_.CodePage = codePage;
    notify(TEditorChange::Report);
    // The same glyphs, but what they stand for changed: the sample line is mapped again.
    if (currentSFT_) {
        notify(TEditorChange::Picture);
    }
}

std::optional<TPreview> TEditor::PreviewAddedCharacters(const TAddCharsRequest& request) {
    std::optional<TPreview> preview;
    if (!currentSFT_) {
        return preview;
    }
    RunCommand([&] {
        TAddCharsRequest asked = request;
        asked.Palette = palette_;
        const TBMImage strip = AddedCharactersPreview(*currentSFT_, asked, RenderAddedGlyphs(asked, renderer_));
        preview = currentSFT_->BMHeader.BitsPerPixel() == 16 ? Preview16Bit(strip) : Preview8Bit(strip, palette_);
    });
    return preview;
}

void TEditor::AddCharacters() {
    if (!currentSFT_) {
        return;
    }
    TAddCharsRequest proposal;
    proposal.Font = font_;
    proposal.CodePage = codePage_;
    proposal.SelectedColor = selectedColor_;
    proposal.Palette = palette_;
    const TAddCharsDialog dialog{*currentSFT_, proposal,
                                 [this](const TAddCharsRequest& request) { return PreviewAddedCharacters(request); }};
    const std::optional<TAddCharsRequest> chosen = dialogs_.ChooseCharactersToAdd(dialog);
    if (!chosen) {
        return;
    }
    TAddCharsRequest request = *chosen;
    request.Palette = palette_;
    // Drawn before anything changes, so that a refusal keeps the document as it was.
    const TGlyphSet glyphs = RenderAddedGlyphs(request, renderer_);
    report_ = AddGlyphs(*currentSFT_, request, glyphs);
    currentSFT_->TemplateIndex = -1;
    kept_.reset();
    UpdatePreview();
    notify(TEditorChange::Report);
    modified_ = true;
}

void TEditor::RemoveCharacters() {
    if (!currentSFT_) {
        return;
    }
    const auto codes = dialogs_.ChooseCharactersToRemove(*currentSFT_, codePage_);
    if (!codes) {
        return;
    }
    kerravel::RemoveCharacters(*currentSFT_, *codes, codePage_);
    currentSFT_->TemplateIndex = -1;
    kept_.reset();
    // What the report said of the codes that left no longer describes the font.
    auto gone = [&codes](std::uint8_t code) { return std::find(codes->begin(), codes->end(), code) != codes->end(); };
    for (std::vector<std::uint8_t>* listed : {&report_.MissingCodes, &report_.ClippedCodes}) {
        listed->erase(std::remove_if(listed->begin(), listed->end(), gone), listed->end());
    }
    UpdatePreview();
    notify(TEditorChange::Report);
    modified_ = true;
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
    modified_ = false;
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
