#pragma once
// A copy of the built program in a folder of its own: the program keeps its files beside
// itself, so they land there and never in the build tree.
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

struct ProgramCopy {
    QTemporaryDir dir;
    QString path;  // the copy of the program
    bool ok = false;
    ProgramCopy() {
        path = dir.filePath(QStringLiteral("zembrin"));
        ok = dir.isValid() && QFile::copy(QStringLiteral(ZEMBRIN_BIN), path);
    }
    // A file beside the program, such as Zembrin.ini or History.ini.
    QString filePath(const QString &name) const { return dir.filePath(name); }
    QString canonicalDir() const { return QFileInfo(dir.path()).canonicalFilePath(); }
    // This process's environment for a run against a video service: its two origins, no sound,
    // and nothing that would close the program at once.
    static QProcessEnvironment environment(const QString &feedOrigin, const QString &playerOrigin) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMBRIN_FEED_ORIGIN"), feedOrigin);
        env.insert(QStringLiteral("ZEMBRIN_PLAYER_ORIGIN"), playerOrigin);
        env.insert(QStringLiteral("ZEMBRIN_NO_AUDIO"), QStringLiteral("1"));
        env.remove(QStringLiteral("ZEMBRIN_CLOSE_AT_START"));
        return env;
    }
};
