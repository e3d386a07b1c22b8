/*
 * Shows a start failure in a critical message box titled as the dialog.
 */
#include "settings_tool/start_error.h"

#include <QMessageBox>

void ShowStartError(const QString& message)
{
    QMessageBox::critical(nullptr, "TOVRENIXConfig", message);
}
