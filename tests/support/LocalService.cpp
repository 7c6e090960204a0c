/*
 * Runs a service as a child process, learns its port from the first line it prints and keeps the
 * later lines as a request log. Both constructors only assemble options; start() launches the
 * process and either sets m_port or leaves it 0 with a reason in m_error. Output goes from the
 * pipe through m_pending into m_lines, and only when a method asks for it, so each query drains
 * the pipe before it looks at the log.
 */
#include "LocalService.h"

#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QDir>
#include <QFile>

namespace {
void addNoProxy(const char *name) {
    QByteArray value = qgetenv(name);
    if (value.split(',').contains("127.0.0.1")) return;
    if (!value.isEmpty()) value += ',';
    qputenv(name, value + "127.0.0.1");
}
}  // namespace

LocalService::LocalService(const QString &catalogDir, const QString &mode) {
    QStringList args{QStringLiteral("--catalog"), catalogDir};
    if (!mode.isEmpty()) args << QStringLiteral("--mode") << mode;
    start(args);
}

LocalService::LocalService(const Bridge &bridge) {
    QStringList args{QStringLiteral("--bridge")};
    if (!bridge.watchUrl.isEmpty()) args << QStringLiteral("--watch-url") << bridge.watchUrl;
    if (!bridge.resolver.isEmpty()) args << QStringLiteral("--resolver") << bridge.resolver;
    args << bridge.extra;
    start(args);
}

// The one reader of the service's handshake in C++: the port on the first line.
void LocalService::start(const QStringList &modeArgs) {
    // Clients differ in which spelling they read, so both are set, and before the launch, so that
    // the child inherits them too.
    addNoProxy("no_proxy");
    addNoProxy("NO_PROXY");
    const QStringList args = QStringList{QStringLiteral("--port"), QStringLiteral("0")} + modeArgs;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(ZEMBRIN_SERVICE_BIN), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(QStringLiteral(ZEMBRIN_SERVICE_BIN), m_process.errorString());
        return;
    }
    QDeadlineTimer deadline(30000);  // bridge mode asks its resolver for its version first
    while (m_lines.isEmpty() && !deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) break;
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        readOutput();
    }
    bool ok = false;
    const uint port = m_lines.isEmpty() ? 0 : m_lines.first().toUInt(&ok);
    // The range is checked before the cast to 16 bits, which would turn 70000 into 4464. On
    // failure m_port stays 0, so isRunning() is false even if the process lives on.
    if (!ok || port == 0 || port > 65535) {
        m_error = QStringLiteral("the service printed no port (state %1, exit code %2)")
                      .arg(m_process.state())
                      .arg(m_process.exitCode());
        return;
    }
    m_port = static_cast<quint16>(port);
}

LocalService::~LocalService() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// m_port keeps its value, so origin() still gives the old address while isRunning() turns false.
void LocalService::kill() {
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool LocalService::isRunning() const { return m_port != 0 && m_process.state() == QProcess::Running; }
QString LocalService::errorString() const { return m_error; }
quint16 LocalService::port() const { return m_port; }
QString LocalService::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void LocalService::useAsOrigins() const {
    const QByteArray o = origin().toUtf8();
    qputenv("ZEMBRIN_FEED_ORIGIN", o);
    qputenv("ZEMBRIN_PLAYER_ORIGIN", o);
}

void LocalService::readOutput() {
    m_pending += m_process.readAllStandardOutput();
    qsizetype nl;
    // A read may stop in mid-line: "GET /a\nGE" yields one line and leaves "GE" for the next call.
    // Decoding whole lines also keeps a split UTF-8 character intact.
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_pending.left(nl));
        m_pending.remove(0, nl + 1);
    }
}

QStringList LocalService::requestLines() {
    if (m_process.state() == QProcess::Running) m_process.waitForReadyRead(0);
    readOutput();
    return m_lines.mid(1);
}

int LocalService::countRequests(const QString &prefix) {
    int n = 0;
    for (const QString &line : requestLines())
        if (line.startsWith(prefix)) ++n;
    return n;
}

// Starting from -1 forces at least one 200 ms pause. Counts of 2, 3, 3 end after two pauses with
// 3; a steady stream of matching requests keeps it waiting. qWait runs the event loop, so the
// test's own clients go on meanwhile.
int LocalService::settledCount(const QString &prefix) {
    int last = -1, now = countRequests(prefix);
    while (now != last) {
        last = now;
        QTest::qWait(200);
        now = countRequests(prefix);
    }
    return now;
}

bool LocalService::waitForRequests(int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The log is read before the deadline is tested, so lines already there count even with a
    // time-out of 0.
    while (requestLines().size() < count) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) return false;
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

bool LocalService::writeTitle(const QString &dir, const QString &id, const QString &title) {
    return writeFile(QDir(dir).filePath(id + QStringLiteral(".title")), title.toUtf8());
}

bool LocalService::writeFeed(const QString &dir, const QString &id, const QByteArray &bytes) {
    return writeFile(QDir(dir).filePath(id + QStringLiteral(".feed")), bytes);
}

bool connectedTo(quint16 port) {
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly)) return false;
    // The kernel's table writes ports as four upper-case hex digits: 8080 is ":1F90", 80 is
    // ":0050".
    const QByteArray remote = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // Field 2 is the remote address and field 3 the state, 01 being established. Matching the
        // remote side finds the client's end and passes over the listening socket.
        if (f.size() > 3 && f[2].endsWith(remote) && f[3] == "01") return true;
    }
    return false;
}
