#pragma once
// A failure that stops the settings tool before its dialog opens, shown to a
// player who started it from the desktop's menu and never sees stderr.
#include <QString>

// Shows message in a modal box titled as the tool's dialog and returns when
// the player closes it. Needs a QApplication.
void ShowStartError(const QString& message);
