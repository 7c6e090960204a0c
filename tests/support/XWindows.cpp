#include "XWindows.h"

#include <QFont>
#include <QProcess>

#include "platform/DialogTemplate.h"

QByteArray runTool(const QString &program, const QStringList &args, int *exitCode) {
    QProcess p;
    p.start(program, args);
    const bool ended = p.waitForFinished(20000);
    if (exitCode) *exitCode = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (!ended) p.kill();
    return p.readAllStandardOutput();
}

QStringList windowIds(const QString &title, bool wait) {
    QStringList args{QStringLiteral("15"), QStringLiteral("xdotool"), QStringLiteral("search")};
    if (wait) args << QStringLiteral("--sync");
    args << QStringLiteral("--onlyvisible") << QStringLiteral("--name")
         << QStringLiteral("^%1$").arg(title);
    return QString::fromLatin1(runTool(QStringLiteral("timeout"), args)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void xdo(const QStringList &args) { runTool(QStringLiteral("xdotool"), args); }

void clickAt(const QString &wid, QPoint at, const QString &button) {
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), wid, QString::number(at.x()),
         QString::number(at.y())});
    xdo({QStringLiteral("click"), button});
}

bool clickControl(const QString &wid, const DialogTemplate &layout, int id) {
    const DialogUnits u = DialogUnitsOf(TemplateFont(layout));
    const QPoint origin = layout.isChild() ? QPoint(u.toX(layout.rect.x()), u.toY(layout.rect.y())) : QPoint();
    for (const ControlTemplate &c : layout.controls) {
        if (c.id != id) continue;
        clickAt(wid, origin + u.toPixels(c.rect).center());
        return true;
    }
    return false;
}

QImage grabWindow(const QString &wid) {
    return QImage::fromData(runTool(QStringLiteral("import"), {QStringLiteral("-window"), wid, QStringLiteral("png:-")}));
}
