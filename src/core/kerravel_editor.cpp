#include "kerravel_editor.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "kerravel_palette.h"
#include "kerravel_recent.h"
#include "kerravel_templates.h"
#include "lec_errors.h"
#include "lec_paths.h"

namespace kerravel {

const char* const kFontFilter = "LucasArts SFT font (*.sft)|*.sft";
const char* const kPaletteFilter =
    "LucasArts CMP palette (*.cmp)|*.cmp|LucasArts BM palette (*.bm)|*.bm|LucasArts SFT palette (*.sft)|*.sft|"
    "PaintShop palette (*.pal)|*.pal";
const char* const kBitmapFilter = "Windows bitmap (*.bmp)|*.bmp";
const char* const kHelpFileName = "kerravel.html";

TPlacement ClampPlacement(TSettings& settings, std::int32_t screenWidth, std::int32_t screenHeight) {
    settings.FormWidth = std::max(settings.FormWidth, kDesignFormWidth);
    settings.FormHeight = std::max(settings.FormHeight, kDesignFormHeight);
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
    : Palette(DefaultPalette()), Settings(settings), dialogs_(dialogs), renderer_(renderer), desktop_(desktop) {}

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
    Title = title;
    notify(TEditorChange::Title);
}

void TEditor::FormCreate() {
    Palette = DefaultPalette();
    SelectedColor = 255;
    notify(TEditorChange::Palette);
    Font = TChosenFont{Settings.FontName, Settings.FontSize, false, false};
    notify(TEditorChange::Status);
    AddRecentFile("");
    Modified = false;
    CurrentSFT.reset();
    setTitle("Kerravel");
}

void TEditor::FormClose(bool maximized, const TPlacement& normalPlacement) {
    Settings.FormMaximized = maximized;
    if (!maximized) {
        Settings.FormLeft = normalPlacement.Left;
        Settings.FormTop = normalPlacement.Top;
        Settings.FormWidth = normalPlacement.Width;
        Settings.FormHeight = normalPlacement.Height;
    }
    Settings.FontName = Font.Name;
    Settings.FontSize = Font.Size;
    CurrentSFT.reset();
}

std::unique_ptr<TSFTFile> TEditor::renderedTemplate(std::int32_t index, bool includePalette) const {
    std::unique_ptr<TSFTFile> document;
    BuildFromTemplate(document, index);
    if (includePalette) {
        document->BMHeader.SetPaletteIncluded(2);
        document->Palette = Palette;
    }
    kerravel::RenderFont(document.get(), renderer_, Font, Palette, SelectedColor);
    return document;
}

void TEditor::rebuildTemplateDocument() {
    // A palette included before the re-render stays included, in the current colours.
    auto document = renderedTemplate(CurrentSFT->TemplateIndex, CurrentSFT->BMHeader.PaletteIncluded() == 2);
    CurrentSFT = std::move(document);
    UpdatePreview();
    Modified = true;
}

void TEditor::NewFont() {
    if (CurrentSFT && !ConfirmSave()) {
        return;
    }
    const auto index = dialogs_.ChooseTemplate();
    if (!index) {
        return;
    }
    // Rendered before it replaces anything, so a font that cannot be drawn keeps the open document.
    auto document = renderedTemplate(*index, false);
    CurrentSFT = std::move(document);
    setTitle("Kerravel - " + CurrentSFT->FileName);
    UpdatePreview();
    Modified = true;
}

void TEditor::OpenFont() {
    if (CurrentSFT && !ConfirmSave()) {
        return;
    }
    const auto path = dialogs_.OpenFileName({"Open LucasArts Font", kFontFilter, Settings.LastOpenFont, "sft", ""});
    if (!path) {
        return;
    }
    LoadFont(*path);
    Settings.LastOpenFont = ExtractFileDir(*path);
    Modified = false;
}

void TEditor::LoadFont(const std::string& path) {
    auto document = TSFTFile::CreateFromFile(path);
    CurrentSFT = std::move(document);
    setTitle("Kerravel - " + ExtractFileName(path));
    UpdatePreview();
    AddRecentFile(path);
}

bool TEditor::ConfirmSave() {
    if (!Modified || !CurrentSFT) {
        return true;
    }
    switch (dialogs_.Confirm("Save changes to " + ExtractFileName(CurrentSFT->FileName) + "?")) {
    case TConfirmAnswer::Cancel:
        return false;
    case TConfirmAnswer::No:
        return true;
    case TConfirmAnswer::Yes:
        SaveFontAs();
        return true;
    }
    return false;
}

void TEditor::SaveFontAs() {
    if (!CurrentSFT) {
        return;
    }
    const auto path = dialogs_.SaveFileName(
        {"Save As Font", kFontFilter, Settings.LastSaveFont, "sft", ExtractFileName(CurrentSFT->FileName)});
    if (!path) {
        return;
    }
    CurrentSFT->SaveToFile(*path);
    Settings.LastSaveFont = ExtractFileDir(*path);
    Modified = false;
}

void TEditor::ChangeFont() {
    const auto font = dialogs_.ChooseFont(Font);
    if (!font) {
        return;
    }
    Font = *font;
    notify(TEditorChange::Status);
    if (CurrentSFT && CurrentSFT->TemplateIndex != -1) {
        rebuildTemplateDocument();
    }
}

void TEditor::ShowInformation() {
    if (CurrentSFT) {
        dialogs_.ShowFontInfo(*CurrentSFT);
    }
}

void TEditor::OpenPalette() {
    const auto path = dialogs_.OpenFileName({"Open Palette", kPaletteFilter, Settings.LastOpenPalette, "cmp", ""});
    if (!path) {
        return;
    }
    LoadPalette(*path);
    Settings.LastOpenPalette = ExtractFileDir(*path);
}

void TEditor::LoadPalette(const std::string& path) {
    // Loaded into a copy: a file that fails half-way leaves the palette as it was.
    TPalette loaded = Palette;
    const TPaletteLoadResult result = LoadPaletteFile(path, loaded);
    if (!result.Loaded) {
        if (!result.Message.empty()) {
            dialogs_.ShowMessage(result.Message);
        }
        return;
    }
    Palette = loaded;
    notify(TEditorChange::Palette);
    AddRecentFile(path);
    PaletteSource = ExtractFileName(path);
    notify(TEditorChange::Status);
    if (CurrentSFT) {
        if (CurrentSFT->BMHeader.PaletteIncluded() == 2) {
            CurrentSFT->Palette = Palette;
        }
        if (CurrentSFT->BMHeader.BitsPerPixel() == 8) {
            UpdatePreview();
        }
    }
}

void TEditor::IncludePalette() {
    if (!CurrentSFT || CurrentSFT->BMHeader.PaletteIncluded() == 2) {
        return;
    }
    CurrentSFT->BMHeader.SetPaletteIncluded(2);
    CurrentSFT->Palette = Palette;
    Modified = true;
}

void TEditor::PaletteClick(std::int32_t index) {
    SelectedColor = index;
    if (CurrentSFT && CurrentSFT->TemplateIndex != -1) {
        rebuildTemplateDocument();
    }
}

void TEditor::UpdatePreview() {
    auto preview = BuildPreview(CurrentSFT.get(), Palette);
    if (!preview) {
        return;
    }
    Picture = std::move(*preview);
    notify(TEditorChange::Picture);
}

void TEditor::ExportBitmap() {
    if (!CurrentSFT) {
        return;
    }
    const std::string suggestion = SuggestedExportName(ExtractFileName(CurrentSFT->FileName));
    const auto path = dialogs_.SaveFileName({"Save  As Bitmap", kBitmapFilter, Settings.LastExportBitmap, "bmp", suggestion});
    if (!path) {
        return;
    }
    if (Picture) {
        kerravel::ExportBitmap(*Picture, *path);
    }
    Settings.LastExportBitmap = ExtractFileDir(*path);
}

void TEditor::AddRecentFile(const std::string& path) {
    kerravel::AddRecentFile(Settings.RecentFiles, path);
    notify(TEditorChange::RecentFiles);
}

void TEditor::OpenFontPath(const std::string& path) {
    if (CurrentSFT && !ConfirmSave()) {
        return;
    }
    LoadFont(path);
    Modified = false;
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

void TEditor::ShowHelp() {
    const std::string helpPath = (std::filesystem::path(desktop_.ProgramFolder()) / kHelpFileName).string();
    std::error_code error;
    if (std::filesystem::is_regular_file(helpPath, error)) {
        desktop_.OpenDocument(helpPath);
    } else {
        dialogs_.ShowWarning(std::string("Cannot find \"") + kHelpFileName + "\"");
    }
}

void TEditor::OpenLink(const std::string& url) { desktop_.OpenUrl(url); }

void TEditor::ShowAbout() { dialogs_.ShowAbout(); }

}  // namespace kerravel
