#include "settings_tool/config_app.h"

#include <QLocale>
#include <SDL.h>

#include "common/input/joystick.h"
#include "settings_tool/config_dlg.h"
#include "settings_tool/translation.h"

CTOVRENIXConfigApp::CTOVRENIXConfigApp(int& argc, char** argv) : QApplication(argc, argv)
{
    if (LoadTranslation(translator, QLocale()))
        installTranslator(&translator);
}

bool CTOVRENIXConfigApp::InitInstance()
{
    // SDL only reads joysticks here; its signal handlers would turn Ctrl+C
    // into an event nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    CTOVRENIXConfigDlg dlg;
    dlg.DoModal();
    ReleaseInput();
    return false;
}
