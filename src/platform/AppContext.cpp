#include "platform/AppContext.h"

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
