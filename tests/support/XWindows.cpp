/*
 * Outside tools do the finding, clicking and screenshots, each started through runTool and waited
 * for, so one action is handed over before the next begins. Window ids are the strings xdotool
 * prints and go back to it unchanged. windowIds leaves the waiting to xdotool, while newWindowOf
 * polls visibleWindowsOf. requestWindowClose and focusNoWindow instead use Qt's own xcb
 * connection.
 */
#include "XWindows.h"

#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "platform/DialogTemplate.h"

QByteArray runTool(const QString &program, const QStringList &args, int *exitCode, int deadlineMs) {
    QProcess p;
    p.start(program, args);
    const bool ended = p.waitForFinished(deadlineMs);
    // Read before kill(), so a tool past its deadline counts as failed; what it had printed by
    // then is still returned.
    if (exitCode) *exitCode = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (!ended) p.kill();
    return p.readAllStandardOutput();
}

QStringList windowIds(const QString &title, bool wait) {
    QStringList args{QString::number(kWindowDeadlineMs / 1000), QStringLiteral("xdotool"), QStringLiteral("search")};
    if (wait) args << QStringLiteral("--sync");
    args << QStringLiteral("--onlyvisible") << QStringLiteral("--name")
         << QStringLiteral("^%1$").arg(title);
    // The timeout tool gets 60 s and runTool 70 s, so timeout ends a waiting xdotool first and
    // runTool's kill is the fallback.
    return QString::fromLatin1(runTool(QStringLiteral("timeout"), args, nullptr, kWindowDeadlineMs + 10000))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList visibleWindowsOf(qint64 pid) {
    const QStringList args{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(pid)};
    return QString::fromLatin1(runTool(QStringLiteral("xdotool"), args)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString newWindowOf(qint64 pid, const QStringList &before) {
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            // If several new windows turn up in one round, the last one listed wins.
            for (const QString &wid : visibleWindowsOf(pid))
                if (!before.contains(wid)) found = wid;
            return !found.isEmpty();
        },
        kWindowDeadlineMs);
    return found;
}

QSize windowSize(const QString &wid) {
    const QString out = QString::fromLatin1(
        runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), wid}));
    // A default QSize is -1 by -1, so the result stays empty unless both lines are found.
    QSize size;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("WIDTH="))) size.setWidth(line.mid(6).toInt());
        if (line.startsWith(QLatin1String("HEIGHT="))) size.setHeight(line.mid(7).toInt());
    }
    return size;
}

void xdo(const QStringList &args) { runTool(QStringLiteral("xdotool"), args); }

void clickAt(const QString &wid, QPoint at, const QString &button) {
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), wid, QString::number(at.x()),
         QString::number(at.y())});
    xdo({QStringLiteral("click"), button});
}

bool clickControl(const QString &wid, const DialogTemplate &layout, int id) {
    const DialogUnits u = DialogUnitsOf(TemplateFont(layout));
    const int edge = ClientEdgePixels(layout);
    // Control rectangles count from the client area, so the frame is added, and for a child its
    // place in the parent: a place of (10, 20) with an edge of 2 gives (12, 22).
    const QPoint origin = (layout.isChild() ? QPoint(u.toX(layout.rect.x()), u.toY(layout.rect.y())) : QPoint()) +
                          QPoint(edge, edge);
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

bool requestWindowClose(QWidget *window) {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || !window) return false;
    // Atom numbers belong to the X server and are asked for by name; the 0 lets it create a
    // missing one. A failed request gives XCB_ATOM_NONE, and free accepts the null reply.
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->window()->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window. The call returns before Qt has read it, so the caller still has to let events run.
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

bool focusNoWindow() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // With the focus on none, the server discards key presses until a window is given the focus
    // again.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_flush(c);
    return true;
}
