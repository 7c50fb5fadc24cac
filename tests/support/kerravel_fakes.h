#pragma once
// Test doubles for the editor: scripted dialogs that record every prompt, a desktop that records
// what it was asked to open, a view that counts what it was told, and small SFT/CMP fixtures.
// No Qt: the editor's logic is tested without it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kerravel_editor.h"
#include "lec_files.h"

namespace kerravel {

// For readable failures: the change by name.
inline void PrintTo(TEditorChange what, std::ostream* os) {
    const char* const names[] = {"Title", "Picture", "Palette", "Status", "RecentFiles", "Report", "Notice", "Selection"};
    *os << names[static_cast<int>(what)];
}

}  // namespace kerravel

namespace kerravel::testing {

// Answers come from queues filled by the test; every call is logged as "kind:text". A call with an
// empty queue fails the test and answers "cancel".
class TScriptedDialogs : public TUserDialogs {
public:
    std::vector<std::string> Log;
    std::vector<TFileRequest> FileRequests;
    std::deque<std::optional<std::string>> FileAnswers;
    std::deque<TConfirmAnswer> ConfirmAnswers;
    std::deque<std::optional<TChosenFont>> FontAnswers;
    std::deque<std::optional<std::int32_t>> TemplateAnswers;
    // The page the New Font dialog answers with its template: the queue's front, else the one offered.
    std::deque<std::int32_t> TemplateCodePageAnswers;
    std::deque<TTemplateChoice> TemplateDepthAnswers;  // bits and key of the next choices; 8 when none
    std::vector<std::int32_t> TemplateCodePagesOffered;
    std::vector<TChosenFont> FontsOffered;
    std::vector<std::int32_t> FontCodePagesOffered;
    // The Add Characters dialog asks for a preview of each of PreviewRequests, then answers.
    std::deque<std::optional<TAddCharsRequest>> AddCharsAnswers;
    std::deque<TAddCharsRequest> PreviewRequests;
    std::vector<TAddCharsRequest> AddCharsProposals;
    std::vector<std::optional<TPreview>> Previews;
    std::deque<std::optional<std::vector<std::uint8_t>>> RemoveCharsAnswers;
    std::vector<std::int32_t> RemoveCharsCodePages;
    // The character the Font Information dialog was opened on, and what it answers when it closes:
    // the queue's front, or nothing selected in it when the queue is empty.
    std::vector<TCharRef> InfoSelectionsOffered;
    std::vector<std::int32_t> InfoCodePagesOffered;
    std::deque<TCharRef> InfoSelections;
    // Widths typed into the dialog's grid while it is open, code and width, and whether the editor
    // took each (gave a document back).
    std::deque<std::pair<std::uint16_t, std::int32_t>> InfoWidths;
    std::vector<bool> InfoWidthsTaken;
    // Header values changed in the dialog, one after the other, and whether each was taken.
    std::deque<TTextValues> InfoTextValues;
    std::vector<bool> InfoTextValuesTaken;
    // The document's text values as the dialog saw them after each change.
    std::vector<TTextValues> InfoTextValuesShown;
    std::vector<TRenderReport> InfoReports;
    // The lookup the font dialog was given last, for asking what the dialog would show.
    TFontLookup* FontLookup = nullptr;
    // The Rendering dialog: the choices it opened with, the preview it showed first, and its answers.
    std::deque<std::optional<TRenderChoices>> RenderingAnswers;
    std::vector<TRenderChoices> RenderingOffered;
    std::vector<TRenderingPreview> PreviewsShown;
    std::deque<std::optional<std::int32_t>> ListAnswers;
    std::vector<TListRequest> ListRequests;

    std::optional<std::string> OpenFileName(const TFileRequest& request) override {
        Log.push_back("open:" + request.Title);
        FileRequests.push_back(request);
        return next(FileAnswers, std::optional<std::string>());
    }
    std::optional<std::string> SaveFileName(const TFileRequest& request) override {
        Log.push_back("save:" + request.Title);
        FileRequests.push_back(request);
        return next(FileAnswers, std::optional<std::string>());
    }
    void ShowMessage(const std::string& text) override { Log.push_back("message:" + text); }
    TConfirmAnswer Confirm(const std::string& text) override {
        Log.push_back("confirm:" + text);
        return next(ConfirmAnswers, TConfirmAnswer::Cancel);
    }
    void ShowWarning(const std::string& text) override { Log.push_back("warning:" + text); }
    void ShowError(const std::string& text) override { Log.push_back("error:" + text); }
    std::optional<TChosenFont> ChooseFont(const TChosenFont& current, TFontLookup& lookup,
                                          std::int32_t codePage) override {
        Log.push_back("font");
        FontsOffered.push_back(current);
        FontCodePagesOffered.push_back(codePage);
        FontLookup = &lookup;
        return next(FontAnswers, std::optional<TChosenFont>());
    }
    std::optional<TRenderChoices> ChooseRendering(const TRenderChoices& current, TFontLookup& lookup) override {
        Log.push_back("rendering");
        RenderingOffered.push_back(current);
        PreviewsShown.push_back(lookup.PreviewRendering(current));
        return next(RenderingAnswers, std::optional<TRenderChoices>());
    }
    std::optional<std::int32_t> PickFromList(const TListRequest& request) override {
        Log.push_back("list:" + request.Title);
        ListRequests.push_back(request);
        return next(ListAnswers, std::optional<std::int32_t>());
    }
    std::optional<TTemplateChoice> ChooseTemplate(std::int32_t codePage) override {
        Log.push_back("template");
        TemplateCodePagesOffered.push_back(codePage);
        const std::optional<std::int32_t> index = next(TemplateAnswers, std::optional<std::int32_t>());
        if (!index) {
            return std::nullopt;
        }
        std::int32_t page = codePage;
        if (!TemplateCodePageAnswers.empty()) {
            page = TemplateCodePageAnswers.front();
            TemplateCodePageAnswers.pop_front();
        }
        TTemplateChoice choice{*index, page};
        if (!TemplateDepthAnswers.empty()) {
            choice.BitsPerPixel = TemplateDepthAnswers.front().BitsPerPixel;
            choice.ColourKey = TemplateDepthAnswers.front().ColourKey;
            TemplateDepthAnswers.pop_front();
        }
        return choice;
    }
    std::optional<TCharRef> ShowFontInfo(const TSFTFile& document, const TCharRef& selected,
                                         const TRenderReport& report, std::int32_t codePage,
                                         const TWidthEdit& editWidth,
                                         const TTextValuesEdit& editValues) override {
        Log.push_back("info:" + document.FileName);
        InfoCodePagesOffered.push_back(codePage);
        InfoSelectionsOffered.push_back(selected);
        InfoReports.push_back(report);
        for (; !InfoWidths.empty(); InfoWidths.pop_front()) {
            InfoWidthsTaken.push_back(editWidth(InfoWidths.front().first, InfoWidths.front().second) != nullptr);
        }
        for (; !InfoTextValues.empty(); InfoTextValues.pop_front()) {
            const TSFTFile* shown = editValues(InfoTextValues.front());
            InfoTextValuesTaken.push_back(shown != nullptr);
            InfoTextValuesShown.push_back((shown != nullptr ? *shown : document).Header.TextValues());
        }
        if (InfoSelections.empty()) {
            return std::nullopt;
        }
        const TCharRef answer = InfoSelections.front();
        InfoSelections.pop_front();
        return answer;
    }
    void ShowAbout() override { Log.push_back("about"); }
    std::optional<TAddCharsRequest> ChooseCharactersToAdd(const TAddCharsDialog& dialog) override {
        Log.push_back("addchars:" + dialog.Document.FileName);
        AddCharsProposals.push_back(dialog.Proposal);
        for (; !PreviewRequests.empty(); PreviewRequests.pop_front()) {
            Previews.push_back(dialog.Preview(PreviewRequests.front()));
        }
        return next(AddCharsAnswers, std::optional<TAddCharsRequest>());
    }
    std::optional<std::vector<std::uint8_t>> ChooseCharactersToRemove(const TSFTFile& document,
                                                                      std::int32_t codePage) override {
        Log.push_back("removechars:" + document.FileName);
        RemoveCharsCodePages.push_back(codePage);
        return next(RemoveCharsAnswers, std::optional<std::vector<std::uint8_t>>());
    }

    // True when every scripted answer was used.
    [[nodiscard]] bool ScriptUsed() const {
        return FileAnswers.empty() && ConfirmAnswers.empty() && FontAnswers.empty() && TemplateAnswers.empty() &&
               TemplateCodePageAnswers.empty() && InfoSelections.empty() && AddCharsAnswers.empty() &&
               PreviewRequests.empty() && RemoveCharsAnswers.empty() && RenderingAnswers.empty() &&
               ListAnswers.empty() && InfoWidths.empty() &&
               InfoTextValues.empty();
    }

private:
    template <typename Q, typename T>
    T next(Q& queue, T fallback) {
        if (queue.empty()) {
            ADD_FAILURE() << "unscripted prompt: " << Log.back();
            return fallback;
        }
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// What the font and rendering dialogs are told while they are open, set by the test; it records
// what they asked.
class TCannedLookup : public TFontLookup {
public:
    std::map<std::string, TFaceList> Files;  // any other file is no font
    std::string Hint;
    TRenderingPreview Preview;
    std::vector<std::string> FilesAsked;
    std::vector<TChosenFont> HintsAsked;
    std::vector<TRenderChoices> PreviewsAsked;

    TFaceList FacesOf(const std::string& path) override {
        FilesAsked.push_back(path);
        const auto file = Files.find(path);
        return file != Files.end() ? file->second : TFaceList{{}, path + " is not a font file."};
    }
    std::string SizeHint(const TChosenFont& font) override {
        HintsAsked.push_back(font);
        return Hint;
    }
    TRenderingPreview PreviewRendering(const TRenderChoices& choices) override {
        PreviewsAsked.push_back(choices);
        return Preview;
    }
};

class TRecordingDesktop : public TDesktop {
public:
    std::string Folder;
    std::string DocFolder;
    std::vector<std::string> Opened;
    bool CanOpenDocuments = true;  // false: as if no program were set up to open one

    std::string ProgramFolder() override { return Folder; }
    std::string DocumentationFolder() override { return DocFolder; }
    bool OpenDocument(const std::string& path) override {
        Opened.push_back("document:" + path);
        return CanOpenDocuments;
    }
    void OpenUrl(const std::string& url) override { Opened.push_back("url:" + url); }
};

// Counts the window refreshes the editor asks for, and keeps them in order.
struct TCountingView : TEditorView {
    int Titles = 0;
    int Pictures = 0;
    int Palettes = 0;
    int Statuses = 0;
    int Recents = 0;
    int Reports = 0;
    int Notices = 0;
    int Selections = 0;
    int Comparisons = 0;
    int ViewSettings = 0;
    std::vector<TEditorChange> Changes;
    void EditorChanged(TEditorChange what) override {
        Changes.push_back(what);
        switch (what) {
        case TEditorChange::Title:
            ++Titles;
            break;
        case TEditorChange::Picture:
            ++Pictures;
            break;
        case TEditorChange::Palette:
            ++Palettes;
            break;
        case TEditorChange::Status:
            ++Statuses;
            break;
        case TEditorChange::RecentFiles:
            ++Recents;
            break;
        case TEditorChange::Report:
            ++Reports;
            break;
        case TEditorChange::Notice:
            ++Notices;
            break;
        case TEditorChange::Selection:
            ++Selections;
            break;
        case TEditorChange::Comparison:
            ++Comparisons;
            break;
        case TEditorChange::ViewSettings:
            ++ViewSettings;
            break;
        }
    }
};

// A one-table font with one image of the given depth, optionally carrying a palette.
inline void WriteFontFixture(const std::string& path, std::int32_t bitsPerPixel, bool withPalette,
                             std::uint8_t paletteValue = 0x40) {
    TSFTFile font;
    font.AddCharTable(65, 66);
    font.Tables.Get(0).Defs.Get(0).Width = 2;
    font.Tables.Get(0).Defs.Get(1).XOffset = 2;
    font.Tables.Get(0).Defs.Get(1).Width = 2;
    font.BMHeader.SetBitsPerPixel(bitsPerPixel);
    TBMImage image;
    image.Width = 4;
    image.Height = 3;
    image.Pixels.assign(static_cast<std::size_t>(4 * 3 * (bitsPerPixel == 16 ? 2 : 1)), 7);
    font.Images.Add(std::move(image));
    font.BMHeader.SetNumImages(1);
    if (withPalette) {
        font.BMHeader.SetPaletteIncluded(2);
        font.Palette.fill(paletteValue);
    }
    font.SaveToFile(path);
}

// A CMP colormap: 64-byte header, the palette, 64 light tables, no transparency tables.
inline void WriteCMPFixture(const std::string& path, std::uint8_t paletteValue) {
    std::vector<char> bytes(64 + 768 + 64 * 256, 0);
    std::fill(bytes.begin() + 64, bytes.begin() + 64 + 768, static_cast<char>(paletteValue));
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace kerravel::testing
