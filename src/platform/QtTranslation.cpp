#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool InstallQtTranslation(const QString &language) {
    static QPointer<QTranslator> installed;  // gone with the application object
    if (installed) return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application object, so it lives exactly as long as Qt asks it.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_") + language, folder) ||
        !QCoreApplication::installTranslator(translator)) {
        qWarning().noquote() << "Qt's own texts stay English: no qtbase_" + language + ".qm in" << folder;
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
