#pragma once
// The bridge of the search and list tests: the media site on a folder of the test's, the
// stand-in resolver of searches or of lists (tests/service/media_site.py, each run's arguments
// logged as a JSON line to argv.log beside it), and a bridge-mode local service in front, made
// the program's origins. Also the GET the service tests read the local service's JSON with.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "platform/Http.h"
#include "support/LocalService.h"
#include "support/MediaSite.h"

// GET of origin + path: the status, and the body as a JSON object into json when given.
inline long GetJson(const QString &origin, const QString &path, QJsonObject *json = nullptr) {
    QByteArray body;
    const HttpResult r = HttpGet((origin + path).toUtf8(), HttpOptions(), [&](const char *d, std::size_t n) {
        body.append(d, qsizetype(n));
        return true;
    });
    if (json) *json = QJsonDocument::fromJson(body).object();
    return r.status;
}

struct StandInBridge {
    enum Reads { Searches, Lists };

    std::unique_ptr<MediaSite> site;
    std::unique_ptr<LocalService> bridge;
    QString log;  // the stand-in's arguments, a run a line

    // The site on media, the stand-in written into tools (what is not a search or a list it
    // resolves as a one-file video under title), the bridge on both. A failure is the test's:
    // the caller returns when QTest::currentTestFailed().
    void start(const QString &media, const QString &tools, Reads reads, const QString &title) {
        site = std::make_unique<MediaSite>(media, 0, QStringLiteral("ok"));
        QVERIFY(site->port);
        log = tools + QStringLiteral("/argv.log");
        const QString path = tools + QStringLiteral("/resolver");
        const QString resolver = reads == Searches ? MediaSite::writeSearchResolver(path, site->origin(), log, title)
                                                   : MediaSite::writeListResolver(path, site->origin(), log, title);
        bridge = std::make_unique<LocalService>(
            LocalService::Bridge{site->origin() + QStringLiteral("/watch?v={id}"), resolver, {}});
        QVERIFY2(bridge->isRunning(), qPrintable(bridge->errorString()));
        bridge->useAsOrigins();
    }

    // Each run of the stand-in: its arguments, its path left out (a --version run left out too).
    QList<QStringList> runs() const {
        QList<QStringList> all;
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) return all;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            QStringList args;
            for (const QJsonValue &v : QJsonDocument::fromJson(line).array()) args << v.toString();
            if (!args.contains(QStringLiteral("--version"))) all << args;
        }
        return all;
    }
};
