#pragma once
// The program's debug-mode diagnostics on stdout: capturing them in this process, and reading
// which libcurl error a failed lookup reported.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

// Runs f with stdout going to a file, and returns what was written there.
template <typename F>
QByteArray captureStdout(F f) {
    std::fflush(stdout);
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("out")).toLocal8Bit();
    const int saved = dup(STDOUT_FILENO);
    if (!std::freopen(path.constData(), "w", stdout)) return "<no capture>";
    f();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no capture>");
}

// The libcurl error number of the first "エラー: N" diagnostic line in out; -1 when none.
inline int diagnosedError(const QByteArray &out) {
    const QByteArray mark = QStringLiteral("エラー: ").toUtf8();
    const qsizetype at = out.indexOf(mark);
    if (at < 0) return -1;
    const qsizetype start = at + mark.size();
    const qsizetype end = out.indexOf('\r', start);
    bool ok = false;
    const int n = out.mid(start, end < 0 ? -1 : end - start).toInt(&ok);
    return ok ? n : -1;
}
