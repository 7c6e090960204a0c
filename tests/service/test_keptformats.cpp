// Another cap answered from a kept resolve: Resolver::ForCap chooses from the formats of the
// resolver's JSON what the format selector would have taken under that cap. Each row's choice is
// checked against the real resolver too (yt-dlp reading the same formats from a file, offline),
// so the table's answers are the resolver's, not ours.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

#include "resolver/Resolver.h"

namespace {
constexpr int kBound = 1080;  // the bridge's own --max-height

// A format as the resolver prints it; its address ends in its format_id.
QJsonObject format(const QString &id, const QString &vcodec, const QString &acodec, int height,
                   const QString &protocol = QStringLiteral("https")) {
    QJsonObject f{{"format_id", id},
                  {"url", "https://media.example/" + id},
                  {"vcodec", vcodec},
                  {"acodec", acodec},
                  {"protocol", protocol},
                  {"ext", vcodec == QLatin1String("none") ? "m4a" : "mp4"},
                  {"http_headers", QJsonObject{{"User-Agent", "Test/1.0"}}}};
    if (height > 0) f["height"] = height;
    return f;
}
QJsonObject picture(int height, const QString &protocol = QStringLiteral("https")) {
    return format(QStringLiteral("v%1").arg(height), QStringLiteral("avc1"), QStringLiteral("none"), height, protocol);
}
QJsonObject both(int height) {
    return format(QStringLiteral("c%1").arg(height), QStringLiteral("avc1"), QStringLiteral("mp4a.40.2"), height);
}
QJsonObject sound(const QString &protocol = QStringLiteral("https")) {
    return format(QStringLiteral("a"), QStringLiteral("none"), QStringLiteral("mp4a.40.2"), 0, protocol);
}

// The resolver's answer under no viewer's cap: its formats, and the choice it made.
QByteArray answer(const QJsonArray &formats) {
    QJsonObject info{{"id", "x"}, {"title", "t"}, {"extractor", "generic"}, {"extractor_key", "Generic"},
                     {"webpage_url", "http://127.0.0.1:9/watch"}, {"formats", formats}};
    info["url"] = QStringLiteral("https://media.example/x");  // the choice's own, in the real answer
    return QJsonDocument(info).toJson(QJsonDocument::Compact);
}

// "picture+sound", "both" or "" for none: the format_ids the answer's addresses end in.
QString chosen(const std::optional<Resolved> &r) {
    if (!r) return {};
    const auto id = [](const std::string &url) { return QString::fromStdString(url.substr(url.rfind('/') + 1)); };
    return r->audioUrl.empty() ? id(r->mediaUrl) : id(r->mediaUrl) + "+" + id(r->audioUrl);
}
}  // namespace

class TestKeptFormats : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void choosesWhatTheSelectorWould_data() {
        QTest::addColumn<QJsonArray>("formats");  // worst first, as the resolver orders them
        QTest::addColumn<int>("cap");
        QTest::addColumn<QString>("want");  // empty: a fresh resolve must answer
        const QJsonArray apart{sound(), picture(360), picture(720), picture(1080), picture(1440)};
        QTest::newRow("the picture under the cap and the sound") << apart << 720 << "v720+a";
        QTest::newRow("a cap between heights") << apart << 480 << "v360+a";
        QTest::newRow("no cap: the bound's picture") << apart << 0 << "v1080+a";
        QTest::newRow("a cap above the bound: the bound") << apart << 2160 << "v1080+a";
        QTest::newRow("nothing under the cap: as without it") << apart << 240 << "v1080+a";
        QTest::newRow("only pictures with their sound") << QJsonArray{both(360), both(720)} << 480 << "c360";
        QTest::newRow("a picture with sound takes no other sound")
            << QJsonArray{sound(), picture(360), both(480), picture(720)} << 480 << "c480";
        QTest::newRow("the sound alone, not a picture's with it, beside a better picture")
            << QJsonArray{sound(), both(360), picture(720)} << 720 << "v720+a";
        QTest::newRow("heights missing pass every cap")
            << QJsonArray{sound(), picture(720), format("vx", "avc1", "none", 0)} << 360 << "vx+a";
        QTest::newRow("DASH and HLS left out")
            << QJsonArray{sound(), picture(360), picture(720, "m3u8_native"), picture(1080, "http_dash_segments")}
            << 0 << "v360+a";
        QTest::newRow("sound only through DASH: none to pair")
            << QJsonArray{sound("http_dash_segments"), picture(360), both(240)} << 720 << "c240";
        QTest::newRow("no sound at all: the picture alone") << QJsonArray{picture(360), picture(720)} << 480 << "v360";
        QTest::newRow("only HLS") << QJsonArray{picture(720, "m3u8_native"), sound("m3u8_native")} << 720 << "";
        QTest::newRow("no format") << QJsonArray{} << 720 << "";
        QJsonObject drm = picture(720);
        drm["has_drm"] = "maybe";  // the resolver tries such a format before it takes it
        QTest::newRow("a choice the resolver would test") << QJsonArray{sound(), picture(360), drm} << 720 << "";
        QJsonObject ftp = picture(720);
        ftp["url"] = "ftp://media.example/v720";
        QTest::newRow("a choice the bridge cannot relay") << QJsonArray{sound(), picture(360), ftp} << 720 << "";
    }
    void choosesWhatTheSelectorWould() {
        QFETCH(QJsonArray, formats);
        QFETCH(int, cap);
        QFETCH(QString, want);
        const Resolved kept = Resolver::FromJson(answer(formats).toStdString(), std::time(nullptr));
        QCOMPARE(kept.status, 200);
        QCOMPARE(chosen(Resolver::ForCap(kept, kBound, cap, std::time(nullptr))), want);
        if (want.isEmpty()) return;

        // The resolver itself, given the same formats and the selector under that cap.
        const QString yt = QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
        QVERIFY2(!yt.isEmpty(), "yt-dlp");
        QFile file(m_dir.filePath(QStringLiteral("info.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(answer(formats)) > 0);
        file.close();
        QProcess p;
        p.start(yt, {QStringLiteral("--ignore-config"), QStringLiteral("--no-playlist"), QStringLiteral("-J"),
                     QStringLiteral("-f"), QString::fromStdString(Resolver::FormatSelector(kBound, cap)),
                     QStringLiteral("--load-info-json"), file.fileName()});
        QVERIFY(p.waitForFinished(60000));
        const QJsonObject printed = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QVERIFY2(p.exitCode() == 0 && !printed.isEmpty(), p.readAllStandardError().constData());
        QCOMPARE(printed["format_id"].toString(), want);
        // And what it printed, kept and asked again under the cap, gives the same.
        const Resolved again = Resolver::FromJson(QJsonDocument(printed).toJson().toStdString(), std::time(nullptr));
        QCOMPARE(chosen(Resolver::ForCap(again, kBound, cap, std::time(nullptr))), want);
    }

    // The chosen formats' own request headers, pieces and start time travel with them, and the
    // rest of the answer (title, heights, which resolve) is the kept one's.
    void chosenFormatsBringTheirTerms() {
        const long long now = std::time(nullptr);
        QJsonObject a = sound(), v = picture(720), top = picture(1080);
        a["downloader_options"] = QJsonObject{{"http_chunk_size", 2000}};
        v["downloader_options"] = QJsonObject{{"http_chunk_size", 1000}};
        v["http_headers"] = QJsonObject{{"User-Agent", "Seven/2"}, {"Referer", "https://media.example/"}};
        v["available_at"] = double(now + 30);
        Resolved kept = Resolver::FromJson(answer({a, v, top}).toStdString(), now);
        kept.generation = 7;
        const std::optional<Resolved> r = Resolver::ForCap(kept, kBound, 720, now);
        QVERIFY(r);
        QCOMPARE(chosen(r), QStringLiteral("v720+a"));
        QCOMPARE(r->headers.find("Referer")->second, std::string("https://media.example/"));
        QCOMPARE(r->headers.find("User-Agent")->second, std::string("Seven/2"));
        QCOMPARE(r->audioHeaders.find("User-Agent")->second, std::string("Test/1.0"));
        QCOMPARE(r->piece, size_t(1000));
        QCOMPARE(r->audioPiece, size_t(2000));
        QCOMPARE(r->availableAt, now + 30);
        QCOMPARE(r->title, std::string("t"));
        QCOMPARE(r->heights, (std::vector<int>{1080, 720}));
        QCOMPARE(r->generation, 7u);
        // Under no cap the top picture, with no start time of its own.
        const std::optional<Resolved> top1080 = Resolver::ForCap(kept, kBound, 0, now);
        QCOMPARE(chosen(top1080), QStringLiteral("v1080+a"));
        QCOMPARE(top1080->availableAt, 0LL);
        QCOMPARE(top1080->piece, size_t(0));
    }

    // A live stream's playlist and a failed resolve are never chosen from.
    void liveStreamAndFailureAreNot() {
        const std::string live = R"({"title": "t", "url": "https://h/p.m3u8", "protocol": "m3u8_native", )"
                                 R"("formats": [{"url": "https://h/v", "protocol": "https", "vcodec": "avc1", "height": 360}]})";
        const Resolved hls = Resolver::FromJson(live, 0);
        QVERIFY(hls.status == 200 && hls.hls);
        QVERIFY(!Resolver::ForCap(hls, kBound, 360, 0));
        QVERIFY(!Resolver::ForCap(Resolved::Failure(502, "no"), kBound, 360, 0));
    }
};

QTEST_GUILESS_MAIN(TestKeptFormats)
#include "test_keptformats.moc"
