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
// Modes, catalog files and log lines are described once, in service/common/Options.cpp (kUsage).
// Bridge mode: LocalService(LocalService::Bridge{watchUrl, resolver}) answers both routes
// through the resolver (yt-dlp when empty) from the watch page template, e.g.
// "http://127.0.0.1:PORT/watch?v={id}" of a catalog-mode service standing in for the site.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class LocalService {
public:
    // Starts the service and waits (up to 30 s) for its port. Also puts 127.0.0.1 into
    // no_proxy/NO_PROXY of this process, so a proxy of the environment is not asked.
    explicit LocalService(const QString &catalogDir, const QString &mode = QString());
    struct Bridge {
        QString watchUrl;
        QString resolver;  // empty: yt-dlp from PATH
        QStringList extra; // more options, e.g. --warm-uses 2
    };
    explicit LocalService(const Bridge &bridge);
    // Stops the service (SIGTERM, then SIGKILL if it lingers).
    ~LocalService();
    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    bool isRunning() const;
    // Ends the service at once (SIGKILL), as a crash or a machine switched off would.
    void kill();
    QString errorString() const;   // why it is not running
    quint16 port() const;          // 0 when not running
    QString origin() const;        // "http://127.0.0.1:PORT"

    // Sets ZEMBRIN_FEED_ORIGIN and ZEMBRIN_PLAYER_ORIGIN of this process to origin().
    void useAsOrigins() const;

    // The request log lines printed so far (the port line excluded).
    QStringList requestLines();
    // How many request lines so far start with prefix, e.g. "GET /v/" + id.
    int countRequests(const QString &prefix);
    // The same, once no further line has come in for a while: requests are logged once answered.
    int settledCount(const QString &prefix);
    // Waits until at least count request lines are in; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Catalog helpers: write <ID>.title (UTF-8) / <ID>.feed (raw bytes) into dir.
    static bool writeTitle(const QString &dir, const QString &id, const QString &title);
    static bool writeFeed(const QString &dir, const QString &id, const QByteArray &bytes);

private:
    void start(const QStringList &args);
    void readOutput();

    QProcess m_process;
    QByteArray m_pending;     // output after the last complete line
    QStringList m_lines;      // complete lines, the port line first
    quint16 m_port = 0;
    QString m_error;
};

// Whether some loopback connection to port is open, such as the program's request to a service.
bool connectedTo(quint16 port);
