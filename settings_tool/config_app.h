#pragma once
// The settings tool's application: it runs the dialog and ends when the
// dialog closes, whichever way it was closed.
#include <QApplication>

class CTOVRENIXConfigApp : public QApplication {
public:
    CTOVRENIXConfigApp(int& argc, char** argv);

    // Runs the dialog modally and releases the joysticks it opened. Returns
    // false: there is nothing to run after the dialog.
    bool InitInstance();
};
