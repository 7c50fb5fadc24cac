#pragma once
// The real dialog seam: Qt file dialogs, message boxes, a font chooser and the program's own
// dialogs; and the desktop on QDesktopServices.

#include <vector>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "kerravel_editor.h"
#include "kerravel_forms.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

namespace kerravel {

class TKerravelAboutForm;
class TKerravelInfoForm;
class TNewFontForm;

// "description|pattern|..." as a Qt name filter list.
[[nodiscard]] QString QtNameFilters(const std::string& filter);

// Face, size, bold and italic; no colour, underline or strike-out. Or a font file, drawn in its own
// face (one of a collection's), at the size. Under the size: what the face draws best at.
class TFontChooser : public TFittedDialog {
    Q_OBJECT
public:
    explicit TFontChooser(TFontLookup& lookup, QWidget* parent = nullptr);
    void SetChosenFont(const TChosenFont& font);
    // Faces that write the page's script are offered, and the sample shows some of its letters.
    void SetCodePage(std::int32_t codePage);
    [[nodiscard]] TChosenFont ChosenFont() const;
    // Draws from that file from now on, in its first face; false, with the reason under the size,
    // when it holds no face.
    bool UseFontFile(const QString& path);
    // Back to the installed face the name finds.
    void ClearFontFile();
    // Asks what the face draws best at; a change of the face asks a moment later, once typing stops.
    void UpdateSizeHint();

private:
    TFontLookup& lookup_;
    QFontComboBox* FontName;
    QLineEdit* FontFile;
    QPushButton* ChooseFontFile;
    QPushButton* BNClearFontFile;
    QComboBox* FontFace;
    QSpinBox* FontSize;
    QLabel* SizeHint;
    QCheckBox* FontBold;
    QCheckBox* FontItalic;
    QLabel* FontSample;
    QTimer* hintTimer_;
    std::vector<TFaceNames> faces_;  // of the file
    void updateSample();
    void faceChanged();
    void chooseFontFile();
};

// A list of entries to choose one of: a face of a font collection, a font of a recipe.
class TListChooser : public TFittedDialog {
    Q_OBJECT
public:
    explicit TListChooser(const TListRequest& request, QWidget* parent = nullptr);
    // The row chosen; -1 when none is.
    [[nodiscard]] int ChosenRow() const;

private:
    QListWidget* ListItems;
};

class TQtUserDialogs : public TUserDialogs {
public:
    // The forms are created after the main window; until then their dialogs are not offered.
    void SetForms(QWidget* owner, TNewFontForm* newFont, TKerravelInfoForm* info, TKerravelAboutForm* about);

    std::optional<std::string> OpenFileName(const TFileRequest& request) override;
    std::optional<std::string> SaveFileName(const TFileRequest& request) override;
    void ShowMessage(const std::string& text) override;
    TConfirmAnswer Confirm(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::optional<TChosenFont> ChooseFont(const TChosenFont& current, TFontLookup& lookup,
                                          std::int32_t codePage) override;
    std::optional<TRenderChoices> ChooseRendering(const TRenderChoices& current, TFontLookup& lookup) override;
    std::optional<std::int32_t> PickFromList(const TListRequest& request) override;
    std::optional<TTemplateChoice> ChooseTemplate(std::int32_t codePage) override;
    std::optional<TCharRef> ShowFontInfo(const TSFTFile& document, const TCharRef& selected,
                                         const TRenderReport& report, std::int32_t codePage,
                                         const TWidthEdit& editWidth, const TTextValuesEdit& editValues) override;
    void ShowAbout() override;
    std::optional<TAddCharsRequest> ChooseCharactersToAdd(const TAddCharsDialog& dialog) override;
    std::optional<std::vector<std::uint8_t>> ChooseCharactersToRemove(const TSFTFile& document,
                                                                      std::int32_t codePage) override;

private:
    QPointer<QWidget> owner_;
    QPointer<TNewFontForm> newFont_;
    QPointer<TKerravelInfoForm> info_;
    QPointer<TKerravelAboutForm> about_;
    std::optional<std::string> fileName(const TFileRequest& request, bool save);
};

class TQtDesktop : public TDesktop {
public:
    std::string ProgramFolder() override;
    // Found from the program's folder, so that an installed tree can be moved to another prefix.
    std::string DocumentationFolder() override;
    bool OpenDocument(const std::string& path) override;
    void OpenUrl(const std::string& url) override;
};

}  // namespace kerravel
