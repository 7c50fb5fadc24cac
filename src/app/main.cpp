// The program entry: the editor's run on the user's settings store, with the four forms.

#include <cstdio>
#include <cstdlib>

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
