#pragma once
// Qt's own texts (an edit box's menu of Undo, Cut, Paste, ...) in another language, from the
// translations Qt installs beside itself.
#include <QString>

// Installs Qt's translation for language ("ja") once per process; false, with a warning,
// when it is not installed, and Qt's texts stay English.
bool InstallQtTranslation(const QString &language);
