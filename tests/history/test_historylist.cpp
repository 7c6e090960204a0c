/*
 * Checks the history list by itself, without a window: adding and dropping entries, and loading
 * and saving them as an INI file. Most tests write or save a file, load it into a list and compare
 * the entries as "id|title" lines; others read the file's bytes or its single keys. The temporary
 * folder is shared by all tests of the class, so each uses its own file name, and a test run for
 * several rows removes or overwrites what the row before left.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "history/HistoryList.h"
#include "platform/Profile.h"
#include "support/TestFiles.h"

namespace {

// "id|title" per entry, so expected lists read as one line.
QStringList entries(const HistoryList &list) {
    // Takes the titles as stored, with no decoding, so the expected text equals the text in the
    // file.
    QStringList out;
    for (const HistoryItem &i : list.Items()) out << i.VideoID + u'|' + i.Title;
    return out;
}

HistoryList listOf(int n, const QString &prefix = QStringLiteral("v")) {
    HistoryList list;
    // Add() puts an entry first, so counting down from n - 1 leaves v0 at the top: for n = 3 it
    // adds v2, v1, v0. More than 50 would lose the highest numbers, because a full list drops its
    // last entry.
    for (int i = n - 1; i >= 0; --i) list.Add({prefix + QString::number(i), QStringLiteral("t%1").arg(i)});
    return list;
}
}  // namespace

class TestHistoryList : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name = QStringLiteral("History.ini")) const { return m_dir.filePath(name); }

private slots:
    void add_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("head");  // first entries afterwards
        QTest::addColumn<int>("size");
        QTest::newRow("to an empty list") << 0 << "new" << true << QStringList{"new|title"} << 1;
        QTest::newRow("new goes first") << 3 << "new" << true << QStringList{"new|title", "v0|t0", "v1|t1"} << 4;
        QTest::newRow("already first") << 3 << "v0" << false << QStringList{"v0|t0", "v1|t1", "v2|t2"} << 3;
        // An ID already present is refused outright: it keeps its place and its old title, and
        // Add() returns false.
        QTest::newRow("already last: no move, no new title")
            << 3 << "v2" << false << QStringList{"v0|t0", "v1|t1", "v2|t2"} << 3;
        QTest::newRow("letter case makes a new entry")
            << 3 << "V1" << true << QStringList{"V1|title", "v0|t0", "v1|t1", "v2|t2"} << 4;
        QTest::newRow("prefix is not the same ID") << 2 << "v" << true << QStringList{"v|title", "v0|t0", "v1|t1"} << 3;
        QTest::newRow("50 full: last one goes") << 50 << "new" << true << QStringList{"new|title", "v0|t0"} << 50;
        // The duplicate is found before room is made, so v49 is not dropped for the sake of
        // itself.
        QTest::newRow("50 full, duplicate of the last") << 50 << "v49" << false << QStringList{"v0|t0"} << 50;
    }
    void add() {
        QFETCH(int, start);
        QFETCH(QString, id);
        QFETCH(bool, changed);
        QFETCH(QStringList, head);
        QFETCH(int, size);
        HistoryList list = listOf(start);
        QCOMPARE(list.Add({id, QStringLiteral("title")}), changed);
        QCOMPARE(list.size(), size);
        // Only as many entries as the row names are compared, so the rows with 50 entries need not
        // list them all.
        QCOMPARE(entries(list).mid(0, head.size()), head);
        if (start == 50 && changed) QVERIFY(!entries(list).contains(QStringLiteral("v49|t49")));
    }

    void load_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        // A marker for load(), which then writes no file. A missing file is not a failure: Load()
        // returns true with an empty list.
        QTest::newRow("no file") << QByteArray("<none>") << QStringList{};
        // COUNT alone decides the length. Sections that are missing become entries with empty ID
        // and title, shown as "|".
        QTest::newRow("COUNT 3, one section")
            << QByteArray("[SYSTEM]\r\nCOUNT=3\r\n[ITEM0]\r\nVIDEOID=a\r\nTITLE=A\r\n") << QStringList{"a|A", "|", "|"};
        QTest::newRow("no SYSTEM") << QByteArray("[ITEM0]\r\nVIDEOID=a\r\nTITLE=A\r\n") << QStringList{};
        // Sections beyond COUNT are ignored, even when they are complete.
        QTest::newRow("COUNT 0, old sections")
            << QByteArray("[SYSTEM]\r\nCOUNT=0\r\n[ITEM0]\r\nVIDEOID=a\r\nTITLE=A\r\n") << QStringList{};
        QTest::newRow("COUNT negative") << QByteArray("[SYSTEM]\nCOUNT=-4\n[ITEM0]\nVIDEOID=a\n") << QStringList{};
        QTest::newRow("COUNT not a number") << QByteArray("[SYSTEM]\nCOUNT=x\n[ITEM0]\nVIDEOID=a\n") << QStringList{};
        // Section and key names match in any letter case, and the number in the section name sets
        // the order, not its place in the file. Loading keeps duplicates, which Add() would
        // refuse.
        QTest::newRow("file order, duplicates, empty title, missing key")
            << QByteArray("[system]\nCount=4\n[ITEM1]\nTITLE=B\nVIDEOID=a\n[ITEM0]\nVIDEOID=a\nTITLE=A\n"
                          "[ITEM2]\nVIDEOID=c\nTITLE=\n[ITEM3]\nTITLE=D\n")
            << QStringList{"a|A", "a|B", "c|", "|D"};
        // ID and title are each cut to 260 characters on loading.
        QTest::newRow("300 characters cut to 260")
            << "[SYSTEM]\nCOUNT=1\n[ITEM0]\nVIDEOID=" + QByteArray(300, 'i') + "\nTITLE=" + QByteArray(300, 't') + "\n"
            << QStringList{QString(260, u'i') + u'|' + QString(260, u't')};
    }
    void load() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        const QString p = path(QStringLiteral("load.ini"));
        // The row before may have left its file behind, and the "no file" case must not find one.
        QFile::remove(p);
        if (file != "<none>") QVERIFY(writeFile(p, file));
        HistoryList list;
        QVERIFY(list.Load(p));
        QCOMPARE(entries(list), expected);
    }

    void hugeCountIsHeld() {
        const QString p = path(QStringLiteral("huge.ini"));
        QVERIFY(writeFile(p, "[SYSTEM]\nCOUNT=2000000000\n[ITEM0]\nVIDEOID=a\n"));
        // The expected warning has to be announced before the call that prints it. If it never
        // comes, the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("COUNT 2000000000")));
        HistoryList list;
        QVERIFY(list.Load(p));
        // A count of two billion is held at MaxCount, so a damaged file cannot ask for that many
        // entries. ITEM0 is still read and the rest stay empty.
        QCOMPARE(list.size(), HistoryList::MaxCount);
        QCOMPARE(list.at(0).VideoID, QStringLiteral("a"));
        QCOMPARE(list.at(HistoryList::MaxCount - 1).VideoID, QString());
    }

    void saveWritesTheFileForm() {
        const QString p = path(QStringLiteral("form.ini"));
        HistoryList list;
        list.Add({QStringLiteral("b"), QString()});
        list.Add({QStringLiteral("a"), QStringLiteral("テスト")});
        QVERIFY(list.Save(p));
        // Compared byte for byte: CRLF line ends, UTF-8 without a byte order mark, SYSTEM first,
        // and a TITLE key even when the title is empty.
        QCOMPARE(readFile(p), QStringLiteral("[SYSTEM]\r\nCOUNT=2\r\n[ITEM0]\r\nVIDEOID=a\r\nTITLE=テスト\r\n"
                                              "[ITEM1]\r\nVIDEOID=b\r\nTITLE=\r\n")
                                   .toUtf8());
        HistoryList again;
        QVERIFY(again.Load(p));
        QCOMPARE(again.Items(), list.Items());

        HistoryList empty;
        QVERIFY(empty.Save(path(QStringLiteral("empty.ini"))));
        QCOMPARE(readFile(path(QStringLiteral("empty.ini"))), QByteArray("[SYSTEM]\r\nCOUNT=0\r\n"));
    }

    void shrinkLeavesOldSections() {
        const QString p = path(QStringLiteral("shrink.ini"));
        QVERIFY(listOf(10).Save(p));
        const ProfileFile before(p);
        HistoryList list;
        QVERIFY(list.Load(p));
        // Index 1 is removed six times because the rest moves up after each removal. That takes
        // out v1 to v6 and leaves v0, v7, v8, v9.
        for (int i = 0; i < 6; ++i) list.RemoveAt(1);
        list.SetTitle(0, QStringLiteral("changed"));
        QVERIFY(list.Save(p));
        const ProfileFile after(p);
        QCOMPARE(after.GetInt(u"SYSTEM", u"COUNT", -1), 4);
        QCOMPARE(after.GetString(u"ITEM0", u"TITLE"), QStringLiteral("changed"));
        QCOMPARE(after.GetString(u"ITEM1", u"VIDEOID"), QStringLiteral("v7"));
        // Saving writes ITEM0 to ITEM3 and leaves ITEM4 to ITEM9 as they were. COUNT=4 keeps those
        // from being read again.
        for (int i = 4; i < 10; ++i) {
            const QString s = QStringLiteral("ITEM%1").arg(i);
            QCOMPARE(after.GetString(s, u"VIDEOID"), before.GetString(s, u"VIDEOID"));
            QCOMPARE(after.GetString(s, u"TITLE"), before.GetString(s, u"TITLE"));
        }
        HistoryList reread;
        QVERIFY(reread.Load(p));
        QCOMPARE(entries(reread), (QStringList{"v0|changed", "v7|t7", "v8|t8", "v9|t9"}));
    }

    void sixtyLoadedThenOneAdded() {
        const QString p = path(QStringLiteral("sixty.ini"));
        ProfileFile file(p);
        file.SetInt(u"SYSTEM", u"COUNT", 60);
        // i % 30 gives each ID from 0 to 29 twice, at i and at i + 30, so the last two entries are
        // 28 and 29.
        for (int i = 0; i < 60; ++i) file.SetString(QStringLiteral("ITEM%1").arg(i), u"VIDEOID", QString::number(i % 30));
        QVERIFY(file.Save());
        HistoryList list;
        QVERIFY(list.Load(p));
        QCOMPARE(list.size(), 60);
        QVERIFY(!list.Add({QStringLiteral("29"), QStringLiteral("dup")}));  // twice in the file already
        QVERIFY(list.Add({QStringLiteral("new"), QString()}));
        // Sixty entries are above the limit of 50, yet an add drops only one. The second 29 goes,
        // and 28 moves from index 58 to 59.
        QCOMPARE(list.size(), 60);
        QCOMPARE(list.at(0).VideoID, QStringLiteral("new"));
        QCOMPARE(list.at(59).VideoID, QStringLiteral("28"));
    }

    void valuesReadBackExactly_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("plain") << "タイトル" << "タイトル";
        // INI readers commonly trim outer blanks and strip a pair of quotes, so these rows need
        // protection in the file to come back whole.
        QTest::newRow("blanks at the ends") << "  two  " << "  two  ";
        QTest::newRow("tab at the end") << "x\t" << "x\t";
        QTest::newRow("quoted") << "\"quoted\"" << "\"quoted\"";
        QTest::newRow("single-quoted") << "'q'" << "'q'";
        QTest::newRow("one quote") << "\"half" << "\"half";
        // A value has to stay on one line, so each CR and each LF becomes one blank: "\r\n" gives
        // two, a lone "\r" or "\n" gives one.
        QTest::newRow("line breaks") << "a\r\nb\rc\nd" << "a  b c d";
        // Written with its line breaks, this title would start new sections and set COUNT to 0.
        // With blanks in their place it remains a single value.
        QTest::newRow("forged section")
            << "x\r\n[SYSTEM]\r\nCOUNT=0\r\n[ITEM0]\r\nVIDEOID=evil"
            << "x  [SYSTEM]  COUNT=0  [ITEM0]  VIDEOID=evil";
    }
    void valuesReadBackExactly() {
        QFETCH(QString, title);
        QFETCH(QString, readBack);
        const QString p = path(QStringLiteral("mend.ini"));
        QFile::remove(p);
        HistoryList list;
        list.Add({QStringLiteral("second"), QStringLiteral("t")});
        // The text serves as ID and as title, so both keys are tested. The entry after it must
        // also come back unharmed.
        list.Add({title, title});
        QVERIFY(list.Save(p));
        HistoryList again;
        QVERIFY(again.Load(p));
        QCOMPARE(entries(again), (QStringList{readBack + u'|' + readBack, "second|t"}));
    }

    void windowsFilesLoad_data() {
        QTest::addColumn<QByteArray>("file");
        const QString text = QStringLiteral("[SYSTEM]\r\nCOUNT=1\r\n[ITEM0]\r\nVIDEOID=a\r\nTITLE=テスト\r\n");
        QTest::newRow("code page 932")
            << QByteArray("[SYSTEM]\r\nCOUNT=1\r\n[ITEM0]\r\nVIDEOID=a\r\nTITLE=\x83\x65\x83\x58\x83\x67\r\n");
        // The leading bytes FF FE are the byte order mark of UTF-16LE. The code page 932 row has
        // no mark at all and must be recognised without one.
        QTest::newRow("UTF-16LE") << "\xFF\xFE" + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
    }
    void windowsFilesLoad() {
        QFETCH(QByteArray, file);
        const QString p = path(QStringLiteral("windows.ini"));
        QVERIFY(writeFile(p, file));
        HistoryList list;
        QVERIFY(list.Load(p));
        QCOMPARE(entries(list), QStringList{QStringLiteral("a|テスト")});
        // An entry added to a list from an older encoding must survive the next save together with
        // the loaded ones, whichever encoding that save uses.
        list.Add({QStringLiteral("b"), QStringLiteral("日本")});
        QVERIFY(list.Save(p));
        HistoryList again;
        QVERIFY(again.Load(p));
        QCOMPARE(entries(again), (QStringList{QStringLiteral("b|日本"), QStringLiteral("a|テスト")}));
    }

    void failedSaveIsReported_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder missing") << "missing/History.ini";
        QTest::newRow("a folder in place of the file") << "folder/History.ini";
    }
    void failedSaveIsReported() {
        QFETCH(QString, name);
        const QString p = path(name);
        // Makes History.ini itself a folder with another folder inside, so it can be neither read
        // as a file nor simply replaced by one.
        QVERIFY(QDir().mkpath(path(QStringLiteral("folder/History.ini/inside"))));
        const QString pattern = QRegularExpression::escape(p);
        // A folder in place of the file makes Load() return false with a warning, unlike a missing
        // file, which loads as an empty list.
        if (name.startsWith(u"folder")) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot read.*") + pattern));
            HistoryList unread;
            QVERIFY(!unread.Load(p));
        }
        // The path is escaped because it may contain characters with a meaning in patterns, such
        // as a dot. The ".+" after it demands that the warning says something more than the path.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot save.*") + pattern + ".+"));
        QVERIFY(!listOf(3).Save(p));
        // A failed save creates no missing folder and removes nothing that stands in its way.
        QVERIFY(!QFileInfo(path(QStringLiteral("missing"))).exists());
        QVERIFY(QFileInfo(path(QStringLiteral("folder/History.ini/inside"))).isDir());
    }
};

QTEST_GUILESS_MAIN(TestHistoryList)
#include "test_historylist.moc"
