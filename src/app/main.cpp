// The program entry: settings first, then the four forms, then the event loop, then the settings
// are written back.

#include <cstdio>
#include <cstdlib>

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

namespace {

// Qt ends a start without a display with several lines of its own and an abort; while the window
// system is being reached, its complaints are held back and a failure is said in one line.
void startupMessage(QtMsgType type, const QMessageLogContext& /*context*/, const QString& /*message*/) {
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((display == nullptr || *display == 0) && (wayland == nullptr || *wayland == 0)) {
            std::fputs("kerravel: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); "
                       "kerravel-cli does the same jobs without a window\n", stderr);
        } else {
            std::fprintf(stderr, "kerravel: cannot open a window on the display '%s'\n",
                         display != nullptr && *display != 0 ? display : wayland);
        }
        std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Closing the terminal or a kill during a save leaves no temporary file behind.
    kerravel::InstallSaveSignalCleanup();
    const QtMessageHandler usual = qInstallMessageHandler(startupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(usual);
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
