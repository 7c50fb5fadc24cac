#pragma once
// The Rendering dialog: the mode, the threshold, the ramp, outline and shadow and the fitting of
// glyphs, with a few characters drawn in every mode side by side as the choices change. It only
// collects the choices; the editor draws the preview and applies them.

#include <array>
#include <utility>
#include <vector>

#include <QDialog>
#include <QFrame>
#include <QImage>

#include "kerravel_choice_fields.h"
#include "kerravel_editor.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kerravel {

// The palette indices of an 8-bit strip in the palette's colours, each pixel a square of `zoom`.
[[nodiscard]] QImage IndexedImage(const TBMImage& image, const TPalette& palette, int zoom);

// One mode's preview and its name; a click picks the mode.
class TPreviewTile : public QFrame {
    Q_OBJECT
public:
    TPreviewTile(TRenderMode mode, QWidget* parent = nullptr);
    void Show(const TModePreview& preview, const TPalette& palette, int zoom);
    void SetChosen(bool chosen);
    [[nodiscard]] const QImage& Picture() const { return picture_; }

signals:
    void Clicked(TRenderMode mode);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TRenderMode mode_;
    QLabel* image_;
    QLabel* caption_;
    QImage picture_;
};

class TRenderingForm : public QDialog {
    Q_OBJECT
public:
    explicit TRenderingForm(TFontLookup& lookup, QWidget* parent = nullptr);

    void SetChoices(const TRenderChoices& choices);
    [[nodiscard]] TRenderChoices Choices() const;
    // Draws the preview of the current choices again; every change of a control does.
    void UpdatePreview();
    [[nodiscard]] TPreviewTile* Tile(TRenderMode mode) const { return tiles_[static_cast<std::size_t>(mode)]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFontLookup& lookup_;
    TRenderMode mode_ = TRenderMode::Qt;
    bool filling_ = false;  // while SetChoices fills the controls, nothing is drawn

    // Each choice's control, made from its row; ShadowNote goes with the shadow's offset.
    std::array<QWidget*, kNumChoices> controls_{};
    QLabel* ShadowNote;
    QLabel* SeeThroughNote;
    QPushButton* BNOk;
    QGroupBox* Previews;
    std::array<TPreviewTile*, kRenderModes.size()> tiles_{};
    // Beside each palette index, the entry's colour.
    std::vector<std::pair<QSpinBox*, QLabel*>> swatches_;
    TPalette palette_{};
    std::uint8_t ink_ = 0;

    [[nodiscard]] QComboBox* modeList() const;
    [[nodiscard]] QGroupBox* group(TChoice choice) const;
    [[nodiscard]] QSpinBox* spin(TChoice choice) const;
    [[nodiscard]] QCheckBox* check(TChoice choice) const;
    // The control of each row, in the rows' order, which is the order Tab takes until the layout
    // says otherwise.
    void makeControls();
    // The spin box of a palette index and its colour, in a row of the layout.
    void addIndex(TChoice choice, QLayout* row);
    void modeChosen(TRenderMode mode);
    void changed();
    void showSwatches();
    // Colours a ticked effect can be seen in, for those still at the see-through index 0.
    void proposeColours();
};

}  // namespace kerravel
