// The version block store and its query paths.
#include <QTest>

#include "platform/VersionInfo.h"

class TestVersionInfo : public QObject {
    Q_OBJECT
private slots:
    void queries_data();
    void queries();
    void emptyTranslationTable();
};

// Every row runs against the one store that queries() builds. Rows that must miss carry an empty
// value, because the output text starts empty and has to stay so.
void TestVersionInfo::queries_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::newRow("translation") << "\\VarFileInfo\\Translation" << true << "041104b0";
    QTest::newRow("translation, other case") << "\\varfileinfo\\TRANSLATION" << true << "041104b0";
    QTest::newRow("translation, no leading separator") << "VarFileInfo\\Translation" << true << "041104b0";
    QTest::newRow("string") << "\\StringFileInfo\\041104b0\\ProductVersion" << true << "1.0.1.104";
    QTest::newRow("string, other case") << "\\StringFileInfo\\041104B0\\productversion" << true << "1.0.1.104";
    QTest::newRow("unknown name") << "\\StringFileInfo\\041104b0\\FileVersion" << false << "";
    QTest::newRow("unknown table") << "\\StringFileInfo\\040904b0\\ProductVersion" << false << "";
    QTest::newRow("table only") << "\\StringFileInfo\\041104b0" << false << "";
    QTest::newRow("root") << "\\" << false << "";
}

void TestVersionInfo::queries() {
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(QString, value);
    VersionInfo v;
    // 1200 is 0x04B0, so this pair gives the key 041104b0: four lower-case hex digits for each
    // half, language first.
    v.AddTranslation(0x0411, 1200);
    v.SetString(VersionInfo::EntryKey({0x0411, 1200}), "ProductVersion", "1.0.1.104");

    QString text;
    QList<VersionTranslation> translations;
    // The path picks the query. A string path must also be refused by the translation query, so
    // the two branches cannot answer for each other. The size check comes before first(), which
    // needs a non-empty list.
    if (path.contains("VarFileInfo", Qt::CaseInsensitive)) {
        QCOMPARE(v.QueryTranslations(path, &translations), found);
        QCOMPARE(translations.size(), 1);
        text = VersionInfo::EntryKey(translations.first());
    } else {
        QCOMPARE(v.QueryString(path, &text), found);
        QCOMPARE(v.QueryTranslations(path, &translations), false);
    }
    QCOMPARE(text, value);
}

// A string table alone does not make a translation: the key is written out by hand, AddTranslation
// is not called, and the query must fail with the list left empty.
void TestVersionInfo::emptyTranslationTable() {
    VersionInfo v;
    v.SetString("041104b0", "ProductVersion", "1");
    QList<VersionTranslation> translations;
    QVERIFY(!v.QueryTranslations("\\VarFileInfo\\Translation", &translations));
    QVERIFY(translations.isEmpty());
}

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "test_versioninfo.moc"
