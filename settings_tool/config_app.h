#pragma once
// The settings tool's application: it runs the dialog and ends when the
// dialog closes, whichever way it was closed.
#include <QApplication>
#include <QTranslator>

class CTOVRENIXConfigApp : public QApplication {
public:
    // Shows the texts in the language of the locale the environment names
    // (LANG, LC_ALL...), English where no translation is built in.
    CTOVRENIXConfigApp(int& argc, char** argv);

    // Runs the dialog modally and releases the joysticks it opened. Returns
    // false: there is nothing to run after the dialog.
    bool InitInstance();

private:
    QTranslator translator;
};
