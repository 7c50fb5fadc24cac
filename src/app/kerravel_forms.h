#pragma once
// What the fixed-layout dialogs share: their window flags, their font and their size.

#include <QDialog>
#include <QLabel>

namespace kerravel {

// Window flags of a fixed dialog border with only the system menu.
constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The controls sit at fixed pixel places laid out for "MS Sans Serif" 8 point; a semi-condensed
// face keeps its stand-in on Linux from clipping the captions.
void SetUpFixedDialog(QDialog& dialog, const char* objectName, const QString& caption, int width, int height);

// The application's name. No display name is set: Qt would append " — Kerravel" to the title of
// every window and dialog, and the titles are to read exactly as described.
void SetUpApplication();

// Makes a window no larger than the room of the screen it opens on (at 2x a dialog may be), as far
// as its layout lets it, and moves it wholly onto that room.
void FitOnScreen(QWidget& window);

// Moves a window's frame to the middle of the screen it opens on, as the dialogs are described:
// Qt's own placement puts a dialog over its parent window instead. It is fitted first.
void CentreOnScreen(QWidget& window);

// A dialog that fits the screen whenever it is shown.
class TFittedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent* event) override;
};

// A one-line label that never widens its window: a text longer than its room is shown ending in
// "..." and is whole in the tooltip (and in text()). It asks for room for the whole text and takes
// less when there is less.
class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    // The text, and the same in the tooltip.
    void SetFullText(const QString& text);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kerravel
