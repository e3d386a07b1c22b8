#include "settings_tool/translation.h"

#include <QLocale>
#include <QTranslator>

bool LoadTranslation(QTranslator& translator, const QLocale& locale)
{
    // Found as ":/i18n/tovrenix-config_ja.qm" and the like.
    return translator.load(locale, "tovrenix-config", "_", ":/i18n");
}
