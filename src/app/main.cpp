// The program entry: the editor's run on the user's settings store, with the four forms.

#include <QApplication>

#include "kerravel_about.h"
#include "kerravel_build_config.h"
#include "kerravel_dialogs.h"
#include "kerravel_forms.h"
#include "kerravel_info.h"
#include "kerravel_main.h"
#include "kerravel_new.h"
#include "lec_io.h"
#include "font_tools_qt.h"
#include "settings_store.h"

int main(int argc, char** argv) {
    // Closing the terminal or a kill during a save leaves no temporary file behind.
    kerravel::InstallSaveSignalCleanup();
    QApplication app(argc, argv);
    kerravel::SetUpApplication();
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(KERRAVEL_APP_ID);

    const auto store = kerravel::CreateSettingsStore();
    kerravel::TQtFontTools fonts;
    kerravel::TQtUserDialogs dialogs;
    kerravel::TQtDesktop desktop;
    return kerravel::RunEditor(*store, dialogs, fonts, desktop, QApplication::arguments(),
                               [&dialogs](kerravel::TKerravelForm& form) {
                                   // Children of the window, they go with it.
                                   auto* about = new kerravel::TKerravelAboutForm(&form);
                                   auto* info = new kerravel::TKerravelInfoForm(&form);
                                   auto* newFont = new kerravel::TNewFontForm(&form);
                                   dialogs.SetForms(&form, newFont, info, about);
                               });
}
