// Runs a script of profile calls through our profile module and prints what each gives, in
// the same form as profcall.exe does through the Windows functions.
//
//   profcall-native FOLDER SCRIPT OUTPUT
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>

#include "ProfileScript.h"
#include "platform/Profile.h"

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: profcall-native FOLDER SCRIPT OUTPUT\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QFile in(QString::fromLocal8Bit(argv[2]));
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "profcall-native: cannot open the script or the output\n");
        return 2;
    }
    QList<QByteArray> lines = in.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // after the last line end
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith('#')) {
            out.write(line + '\n');
            continue;
        }
        const QList<QByteArray> f = line.split(' ');
        QString section, key, third;
        const bool strings = f.size() >= 5 && ProfileScript::unhex(f[2], &section) &&
                             ProfileScript::unhex(f[3], &key) && ProfileScript::unhex(f[4], &third);
        const QString path = strings ? folder + u'/' + QString::fromLatin1(f[1]) : QString();
        if (f[0] == "G" && strings && f.size() == 6) {
            // A buffer of n characters holds n - 1 and the terminating zero.
            const qsizetype size = f[5].toLongLong();
            const QString got = size > 0 ? GetPrivateProfileString(section, key, third, size - 1, path) : QString();
            out.write("G " + QByteArray::number(got.size()) + ' ' + ProfileScript::hex(got) + '\n');
        } else if (f[0] == "I" && f.size() == 5 && ProfileScript::unhex(f[2], &section) &&
                   ProfileScript::unhex(f[3], &key)) {
            const int got = GetPrivateProfileInt(section, key, f[4].toInt(), folder + u'/' + QString::fromLatin1(f[1]));
            out.write("I " + QByteArray::number(got) + '\n');
        } else if (f[0] == "W" && strings && f.size() == 5) {
            out.write(WritePrivateProfileString(section, key, third, path) ? "W 1\n" : "W 0\n");
        } else if (f[0] == "A") {
            out.write("A 932\n");  // our code page 932 needs no locale
        } else {
            out.write("? " + line + '\n');
        }
    }
    return 0;
}
