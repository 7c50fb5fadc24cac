#include "kerravel_forms.h"

#include <QFont>

namespace kerravel {

void SetUpFixedDialog(QDialog& dialog, const char* objectName, const QString& caption, int width, int height) {
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(caption);
    QFont dialogFont("MS Sans Serif", 8);
    dialogFont.setStretch(QFont::SemiCondensed);
    dialog.setFont(dialogFont);
    dialog.setFixedSize(width, height);
}

}  // namespace kerravel
