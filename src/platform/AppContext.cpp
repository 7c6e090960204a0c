/*
 * Holds the one AppContext record, created on first use, and builds file paths from its
 * CurrentDir. DeleteAppContext ends the record, so a reference from GetAppContext must not be kept
 * across it.
 */
#include "platform/AppContext.h"

#include <QDir>
#include <QFileInfo>

namespace {
AppContext *g_context = nullptr;
}

AppContext &GetAppContext() {
    if (!g_context) g_context = new AppContext;
    return *g_context;
}

void DeleteAppContext() {
    delete g_context;
    g_context = nullptr;
}

QString AppFilePath(const QString &fileName) {
    return GetAppContext().CurrentDir + QLatin1Char('/') + fileName;
}

QString AppFilePathForSave(const QString &fileName) {
    const AppContext &context = GetAppContext();
    // A failure shows up in the write that follows.
    if (context.Installed && !context.CurrentDir.isEmpty() && !QFileInfo::exists(context.CurrentDir))
        QDir().mkpath(context.CurrentDir);
    return AppFilePath(fileName);
}
