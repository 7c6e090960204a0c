/*
 * Runs a Python script as a media host and writes executables that stand in for a resolver, most
 * of them wrappers around that same script. The constructor blocks until the port is known; after
 * that read() files each output line into the log, which requests() brings up to date for the
 * counting methods. The writers are static and take the origin as text, so a site must have its
 * port before its origin goes to them.
 */
#include "support/MediaSite.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/TestFiles.h"

namespace {
const QString kSite = QStringLiteral(ZEMBRIN_SOURCE_DIR "/tests/service/media_site.py");
}

MediaSite::MediaSite(const QString &folder, int life, const QString &mode, const QString &habits) {
    process.start(QStringLiteral("python3"), {kSite, folder, QString::number(life), mode, habits});
    // If the script ends or the time runs out first, port stays 0, and that is the only sign of
    // failure.
    QDeadlineTimer deadline(30000);
    // A busy machine may take seconds to start Python: wait for the port, not for one second.
    while (!port && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        if (process.waitForReadyRead(1000)) read();
    }
}

MediaSite::~MediaSite() {
    process.kill();
    process.waitForFinished(10000);
}

void MediaSite::read() {
    pending += process.readAllStandardOutput();
    qsizetype nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending.left(nl));
        pending.remove(0, nl + 1);
        // toUShort() gives 0 for text or a number above 65535, so such lines are dropped until a
        // port arrives; from then on every line is log.
        if (!port) port = line.toUShort();
        else lines << line;
    }
}

QStringList MediaSite::requests() {
    // A time-out of 0 collects what has arrived without waiting. The list returned is the whole
    // log so far, not just the new lines.
    process.waitForReadyRead(0);
    read();
    return lines;
}

QList<double> MediaSite::refusedAt() {
    QList<double> out;
    // In "GET /a.mp4 403 12.5 agent", section 3, counted from 0, is 12.5. The user agent comes
    // later, so spaces in it do not shift the field.
    for (const QString &line : requests().filter(QStringLiteral(" 403 ")))
        out << line.section(QLatin1Char(' '), 3, 3).toDouble();
    return out;
}

QString MediaSite::writeResolver(const QString &path, const QString &origin, const QString &shape, const QString &title) {
    // yt-dlp's lines hold apostrophes: each argument quoted whole for the shell.
    const auto quoted = [](QString t) { return t.replace(QLatin1Char('\''), QLatin1String("'\\''")); };
    // A title such as it's reaches the shell as 'it'\''s'. The four values go into one arg() call,
    // so a "%1" inside a title is not replaced in turn. "$@" hands on the caller's own arguments
    // after the fixed ones.
    writeFile(path, QStringLiteral("#!/bin/bash\nexec python3 '%1' --resolve '%2' '%3' '%4' \"$@\"\n")
                        .arg(kSite, origin, quoted(shape), quoted(title))
                        .toUtf8());
    // A newly written file is not executable, and starting it by its path would fail without this
    // bit.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

QString MediaSite::writeListResolver(const QString &path, const QString &origin, const QString &log,
                                     const QString &title) {
    writeFile(path, QStringLiteral("#!/bin/bash\nexec python3 '%1' --list-resolve '%2' '%3' '%4' \"$@\"\n")
                        .arg(kSite, origin, log, title)
                        .toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

QString MediaSite::writeWarmListResolver(const QString &folder, const QString &origin, const QString &log,
                                        const QString &title) {
    const QString here = QStringLiteral(ZEMBRIN_SOURCE_DIR "/tests/service");
    // Python searches the script's own folder first, so the resolver below imports this yt_dlp and
    // not an installed one. The folder must exist before files are written into it.
    QDir().mkpath(folder + QStringLiteral("/yt_dlp"));
    writeFile(folder + QStringLiteral("/yt_dlp/__init__.py"), readFile(here + QStringLiteral("/warm_standin.py")));
    // The values travel in a JSON file beside the package's code, so no shell quoting is involved.
    const QJsonObject site{{QStringLiteral("dir"), here},   {QStringLiteral("origin"), origin},
                           {QStringLiteral("log"), log},    {QStringLiteral("shape"), QStringLiteral("single")},
                           {QStringLiteral("title"), title}};
    writeFile(folder + QStringLiteral("/yt_dlp/site.json"), QJsonDocument(site).toJson());
    const QString path = folder + QStringLiteral("/resolver");
    writeFile(path, "#!/usr/bin/python3\nimport sys\nfrom yt_dlp import main\nsys.exit(main())\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

QString MediaSite::writeSearchResolver(const QString &path, const QString &origin, const QString &log,
                                       const QString &title) {
    // The same wrapper as the list resolver's, with another option in front: origin, log and title
    // keep their order.
    writeFile(path, QStringLiteral("#!/bin/bash\nexec python3 '%1' --search-resolve '%2' '%3' '%4' \"$@\"\n")
                        .arg(kSite, origin, log, title)
                        .toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}
