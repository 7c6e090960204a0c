#pragma once
// Runs the local video service (build/zembrin-service) for a test, on a free loopback port.
//
//     QTemporaryDir dir;
//     LocalService::writeTitle(dir.path(), "abcdefghijk", "タイトル");
//     LocalService service(dir.path());          // or LocalService(dir.path(), "slow")
//     QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
//     service.useAsOrigins();                     // ZEMBRIN_FEED_ORIGIN / _PLAYER_ORIGIN
//     ... FetchVideoInfo(...) ...
//     QVERIFY(service.waitForRequests(1));
//     QVERIFY(service.requestLines().first().contains("HTTP Get Youtube"));
//
// Catalog folder: <ID>.<ext> media files (mp4, webm, mkv, ogv, mov, flv, avi, swf), optional
// <ID>.title (UTF-8 title; without one the feed gives the ID as title), optional <ID>.feed
// (served byte for byte as the feed body). An ID is known when any of the three exists.
//
// Modes (feed route only; media is always served normally):
//   ""/"normal"      the entry; 404 for an unknown ID
//   "slow"           the entry dripped one byte per second
//   "endless"        200 with a chunked body that never ends
//   "status:<N>"     status N with a 32 MiB body (the log line says how much was sent)
//   "redirect"       302 to /real/feeds/api/videos/<ID>, which answers normally
//   "redirect-loop"  302 to the same path, for ever
//   "reset"          declares the entry's length, sends half of it and closes the connection
//
// Log lines, one per request: `METHOD TARGET "USER-AGENT" STATUS[ sent=BYTES]`; sent= appears
// for streamed feed bodies (modes slow, endless, status, reset) and counts body bytes handed
// to the socket. A line is written once the response has ended.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class LocalService {
public:
    // Starts the service and waits (up to 10 s) for its port. Also puts 127.0.0.1 into
    // no_proxy/NO_PROXY of this process, so a proxy of the environment is not asked.
    explicit LocalService(const QString &catalogDir, const QString &mode = QString());
    // Stops the service (SIGTERM, then SIGKILL if it lingers).
    ~LocalService();
    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    bool isRunning() const;
    QString errorString() const;   // why it is not running
    quint16 port() const;          // 0 when not running
    QString origin() const;        // "http://127.0.0.1:PORT"

    // Sets ZEMBRIN_FEED_ORIGIN and ZEMBRIN_PLAYER_ORIGIN of this process to origin().
    void useAsOrigins() const;

    // The request log lines printed so far (the port line excluded).
    QStringList requestLines();
    // Waits until at least count request lines are in; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Catalog helpers: write <ID>.title (UTF-8) / <ID>.feed (raw bytes) into dir.
    static bool writeTitle(const QString &dir, const QString &id, const QString &title);
    static bool writeFeed(const QString &dir, const QString &id, const QByteArray &bytes);

private:
    void readOutput();

    QProcess m_process;
    QByteArray m_pending;     // output after the last complete line
    QStringList m_lines;      // complete lines, the port line first
    quint16 m_port = 0;
    QString m_error;
};
