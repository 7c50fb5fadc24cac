#pragma once
// The real dialog seam: Qt file dialogs, message boxes, a font chooser and the program's own
// dialogs; and the desktop on QDesktopServices.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "kerravel_editor.h"

class QCheckBox;
class QFontComboBox;
class QLabel;
class QSpinBox;

namespace kerravel {

class TKerravelAboutForm;
class TKerravelInfoForm;
class TNewFontForm;

// "description|pattern|..." as a Qt name filter list.
[[nodiscard]] QString QtNameFilters(const std::string& filter);

// Face, size, bold and italic; no colour, underline or strike-out.
class TFontChooser : public QDialog {
    Q_OBJECT
public:
    explicit TFontChooser(QWidget* parent = nullptr);
    void SetChosenFont(const TChosenFont& font);
    [[nodiscard]] TChosenFont ChosenFont() const;

private:
    QFontComboBox* FontName;
    QSpinBox* FontSize;
    QCheckBox* FontBold;
    QCheckBox* FontItalic;
    QLabel* FontSample;
    void updateSample();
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
    std::optional<TChosenFont> ChooseFont(const TChosenFont& current) override;
    std::optional<std::int32_t> ChooseTemplate() override;
    std::optional<TCharRef> ShowFontInfo(const TSFTFile& document, const TCharRef& selected,
                                         const TWidthEdit& editWidth) override;
    void ShowAbout() override;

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
