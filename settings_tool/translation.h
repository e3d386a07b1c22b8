#pragma once
// The tool's texts in the player's language. They are written in English;
// the translations are built into the program.
class QLocale;
class QTranslator;

// Loads into translator the translation for the locale's languages, in the
// order the locale prefers them. False when none is built in (English needs
// none): the texts then stay as written.
bool LoadTranslation(QTranslator& translator, const QLocale& locale);
