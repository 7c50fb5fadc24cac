// The program entry: settings first, then the four forms, then the event loop, then the settings
// are written back.

#include <QApplication>
#include <QStringList>

#include "kerravel_about.h"
#include "kerravel_build_config.h"
#include "kerravel_dialogs.h"
#include "kerravel_forms.h"
#include "kerravel_info.h"
#include "kerravel_main.h"
#include "kerravel_new.h"
#include "kerravel_registry.h"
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

    kerravel::TSettings settings;
    const auto store = kerravel::CreateSettingsStore();
    kerravel::LoadSettings(settings, *store);

    kerravel::TQtFontTools fonts;
    kerravel::TQtUserDialogs dialogs;
    kerravel::TQtDesktop desktop;
    int result = 0;
    {
        kerravel::TKerravelForm form(settings, dialogs, fonts, desktop, kerravel::PrimaryScreenSize());
        kerravel::TKerravelAboutForm about(&form);
        kerravel::TKerravelInfoForm info(&form);
        kerravel::TNewFontForm newFont(&form);
        dialogs.SetForms(&form, &newFont, &info, &about);

        form.show();
        // A settings file left unread is told once there is a window to tell it over.
        if (!store->Warning().empty()) {
            dialogs.ShowWarning(store->Warning());
        }
        const QStringList arguments = QApplication::arguments();
        if (arguments.size() > 1) {
            form.OpenFromCommandLine(arguments.at(1));
        }
        result = QApplication::exec();
    }
    kerravel::SaveSettings(settings, *store);
    return result;
}
