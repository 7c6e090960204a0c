/*
 * Holds one browser name under a mutex and adds it to request URLs; the lock covers only the copy,
 * not the URL building.
 */
#include "res/SignInRequests.h"

#include <QMutex>

#include "wire/Wire.h"

namespace {
QMutex g_lock;
QString g_inUse;
}  // namespace

void UseSignInBrowser(const QString &name) {
    QMutexLocker lock(&g_lock);
    g_inUse = name;
}

QString WithSignIn(const QString &url) {
    QString name;
    {
        QMutexLocker lock(&g_lock);
        name = g_inUse;
    }
    if (name.isEmpty()) return url;
    return QString::fromStdString(wire::WithParam(url.toStdString(), wire::kSignInParam, name.toStdString()));
}
