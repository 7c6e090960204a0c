/*
 * Clicks and keys go through run, which starts the tool with the stored environment and waits for
 * it, so they take effect in call order. Window ids stay the strings xdotool prints: waitForWindow
 * picks one from windows, and clickAt or clickControl hands it back. clickControl turns a
 * control's dialog units into pixels for clickAt.
 */
#include "support/XDriver.h"

#include <QProcess>
#include <QTest>

#include "platform/DialogTemplate.h"
#include "res/Templates.h"

QString XDriver::run(const QString &program, const QStringList &args) const {
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The title becomes part of a regular expression, so characters special there are not taken
// literally.
QStringList XDriver::windows(const QString &title) const {
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString XDriver::waitForWindow(const QString &title, const QStringList &except) const {
    // 200 rounds of 100 ms make the 20 s; the searches' own time comes on top.
    for (int i = 0; i < 200; ++i) {
        for (const QString &id : windows(title))
            if (!except.contains(id)) return id;
        QTest::qWait(100);
    }
    return {};
}

void XDriver::clickAt(const QString &wid, QPoint at, int button) const {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), wid, QString::number(at.x()),
                                    QString::number(at.y())});
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QString::number(button)});
}

// An id the layout lacks clicks nothing.
void XDriver::clickControl(const QString &wid, const DialogTemplate &t, int id, QPoint origin, int button) const {
    const DialogUnits u = DialogUnitsOf(TemplateFont(t));
    for (const ControlTemplate &c : t.controls)
        if (c.id == id) return clickAt(wid, origin + u.toPixels(c.rect).center(), button);
}

void XDriver::key(const QString &name) const { run(QStringLiteral("xdotool"), {QStringLiteral("key"), name}); }

void XDriver::type(const QString &text) const {
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text});
}

QPoint XDriver::PanelOrigin() {
    const DialogTemplate &panel = ControlPanelTemplate();
    const DialogUnits pu = DialogUnitsOf(TemplateFont(panel));
    return {pu.toX(panel.rect.x()), pu.toY(panel.rect.y())};
}
