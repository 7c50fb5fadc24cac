#pragma once
// The Add Characters and Remove Characters dialogs. They only collect the choice (and show the
// editor's preview of it); the editor changes the document.

#include <cstdint>
#include <optional>
#include <vector>

#include <QDialog>

#include "kerravel_editor.h"
#include "kerravel_forms.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kerravel {

// What the codes typed stand for in the font: the line under the codes field.
struct TCodesVerdict {
    std::vector<std::uint8_t> Codes;
    QString Text;
    bool Acceptable = false;
};

class TAddCharactersForm : public TFittedDialog {
    Q_OBJECT
public:
    explicit TAddCharactersForm(QWidget* parent = nullptr);

    // Starts from the dialog's proposal; the font chosen is kept until the dialog goes.
    void SetDialog(const TAddCharsDialog& dialog);
    // What the fields ask for; none while the codes cannot be added.
    [[nodiscard]] std::optional<TAddCharsRequest> Request() const;

private:
    QLineEdit* CodesEdit;
    QLabel* CodesInfo;
    QRadioButton* FromFace;
    QPushButton* FaceButton;
    QSpinBox* FaceSize;
    QRadioButton* EmptyCells;
    QSpinBox* EmptyWidth;
    QCheckBox* OwnBaseline;
    QSpinBox* BaselineRow;
    QCheckBox* ReplaceBox;
    QCheckBox* SkipBox;
    QLabel* PreviewImage;
    QDialogButtonBox* Buttons;

    const TSFTFile* document_ = nullptr;
    TAddCharsRequest proposal_;
    std::function<std::optional<TPreview>(const TAddCharsRequest&)> preview_;
    TFontLookup* lookup_ = nullptr;

    [[nodiscard]] TCodesVerdict verdict() const;
    void chooseFace();
    void update();
};

class TRemoveCharactersForm : public TFittedDialog {
    Q_OBJECT
public:
    explicit TRemoveCharactersForm(QWidget* parent = nullptr);

    void SetFont(const TSFTFile& document, std::int32_t codePage);
    // The codes typed; none while some of them are not in the font or cannot be read.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> Codes() const;

private:
    QLineEdit* CodesEdit;
    QLabel* CodesInfo;
    QDialogButtonBox* Buttons;

    const TSFTFile* document_ = nullptr;
    std::int32_t codePage_ = kDefaultCodePage;

    [[nodiscard]] TCodesVerdict verdict() const;
    void update();
};

}  // namespace kerravel
