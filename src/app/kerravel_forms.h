#pragma once
// What the fixed-layout dialogs share: their window flags, their font and their size.

#include <QDialog>

namespace kerravel {

// Window flags of a fixed dialog border with only the system menu.
constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The controls sit at fixed pixel places laid out for "MS Sans Serif" 8 point; a semi-condensed
// face keeps its stand-in on Linux from clipping the captions.
void SetUpFixedDialog(QDialog& dialog, const char* objectName, const QString& caption, int width, int height);

}  // namespace kerravel
