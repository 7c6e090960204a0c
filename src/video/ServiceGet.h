#pragma once
// A GET to the local video service on the title lookup's terms (its time-outs, the viewer's
// sign-in browser), its body kept up to a cap: the one way the search and the lists ask it.
// Its terms alone serve the keep and kept routes' requests too.
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/Background.h"
#include "platform/Http.h"

// The title lookup's time-outs, an answer of at most cap bytes, ended when stop is.
HttpOptions ServiceOptions(qint64 cap, const StopFlag &stop);

// pathAndQuery after the service's origin; capture: the answer's headers wanted (their
// values in HttpResult::headerValues, in this order). Blocks; for a worker thread.
HttpResult ServiceGet(const QString &pathAndQuery, qint64 cap, const StopFlag &stop, QByteArray *body,
                      QList<QByteArray> capture = {});
