#pragma once
// The media host of the bridge's tests (tests/service/media_site.py) run for a test: serves a
// folder under addresses that expire, and logs every media request it sees
// ("GET <path> <status> <seconds since start> <user agent> <range>").
#include <QProcess>
#include <QString>
#include <QStringList>

struct MediaSite {
    QProcess process;
    QByteArray pending;
    QStringList lines;
    quint16 port = 0;

    // life: seconds an address holds (0: for ever); mode: "ok", "refuse" or "first"; habits:
    // the live service's, as media_site.py takes them ("wait=4,piece=1048576").
    MediaSite(const QString &folder, int life, const QString &mode, const QString &habits = {});
    ~MediaSite();
    void read();
    QStringList requests();
    int count(const QString &part) { return requests().filter(part).size(); }
    int refused() { return count(QStringLiteral(" 403 ")); }
    // Seconds since the site started, of each refused request.
    QList<double> refusedAt();
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // Writes at path a stand-in resolver for the site: the live service's JSON of the given
    // shape ("split", "single" or "hls") under title, for a token fresh from the site.
    // Writes at path the stand-in resolver of a search (media_site.py --search-resolve): each
    // run's arguments appended to log as a JSON line; a search answered as yt-dlp's flat
    // search, anything else resolved as "single" under title.
    static QString writeSearchResolver(const QString &path, const QString &origin, const QString &log,
                                       const QString &title);
    // Writes at path the stand-in resolver of a list (media_site.py --list-resolve): each run's
    // arguments appended to log; a list's address answered as yt-dlp's flat read of the -I
    // range, anything else resolved as "single" under title.
    static QString writeListResolver(const QString &path, const QString &origin, const QString &log,
                                     const QString &title);
    static QString writeResolver(const QString &path, const QString &origin, const QString &shape, const QString &title);
    // Writes in folder a Python resolver script whose yt_dlp package is the warm stand-in
    // (tests/service/warm_standin.py), so the bridge keeps it warm: a list read as
    // writeListResolver's (its runs logged to log), an ID resolved as "single" under title.
    static QString writeWarmListResolver(const QString &folder, const QString &origin, const QString &log,
                                         const QString &title);
};
