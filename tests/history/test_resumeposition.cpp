// Where a history entry stopped: how it is read back from the file, when playing again starts
// there, and how it is shown.
#include <QTemporaryDir>
#include <QTest>

#include "history/HistoryList.h"
#include "history/ResumePosition.h"
#include "support/TestFiles.h"

// The parse, start and text tests take their rows from the _data slot of the same name, which Qt
// Test runs first. The file tests write real files into one temporary folder that is removed with
// the object, so each uses a file name of its own.
class TestResumePosition : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("History.ini")); }

private slots:
    // The video asked about is fixed in parse() as "abcdefghijk"; a row varies only the stored
    // text and the id stored beside it. An expected -1 means there is no usable position, which
    // must stay distinct from 0, a valid one.
    void parse_data() {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("expected");
        QTest::newRow("whole seconds of this video") << "754" << "abcdefghijk" << 754;
        QTest::newRow("zero") << "0" << "abcdefghijk" << 0;
        QTest::newRow("another video's position") << "754" << "zzzzzzzzzzz" << -1;
        QTest::newRow("no owner") << "754" << "" << -1;
        // Video ids are compared letter for letter, unlike section and key names in the ini file.
        QTest::newRow("owner differs in letter case") << "754" << "ABCDEFGHIJK" << -1;
        QTest::newRow("text") << "abc" << "abcdefghijk" << -1;
        QTest::newRow("negative") << "-30" << "abcdefghijk" << -1;
        QTest::newRow("fraction") << "12.5" << "abcdefghijk" << -1;
        QTest::newRow("digits then text") << "12x" << "abcdefghijk" << -1;
        QTest::newRow("empty") << "" << "abcdefghijk" << -1;
        // 99999999999 does not fit a 32-bit int, whose largest value is 2147483647, so it must be
        // refused rather than wrapped into some plausible second.
        QTest::newRow("more digits than any movie") << "99999999999" << "abcdefghijk" << -1;
    }
    void parse() {
        QFETCH(QString, position);
        QFETCH(QString, owner);
        QFETCH(int, expected);
        QCOMPARE(ParseResumePosition(position, owner, QStringLiteral("abcdefghijk")), expected);
    }

    void start_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("expected");
        QTest::newRow("long movie, mid-way") << 300 << 600.0 << 300;
        QTest::newRow("at 10 s") << 10 << 600.0 << 10;
        QTest::newRow("before 10 s") << 9 << 600.0 << 0;
        // Both limits are inclusive: 95 % of 600 is 570, which still resumes, while 571 starts
        // again from 0. At the other end 10 resumes and 9 does not.
        QTest::newRow("at 95 %") << 570 << 600.0 << 570;
        QTest::newRow("past 95 %") << 571 << 600.0 << 0;
        QTest::newRow("past the end") << 9000 << 600.0 << 0;
        // 60 s is past the first ten seconds and well below 95 % of either length (171 s here), so
        // only the length decides between this row and the next: 180.0 is refused, 181.0 accepted.
        QTest::newRow("three minutes is not longer than three") << 60 << 180.0 << 0;
        QTest::newRow("just over three minutes") << 60 << 181.0 << 60;
        QTest::newRow("short movie") << 30 << 60.0 << 0;
        QTest::newRow("length unknown") << 300 << -1.0 << 0;
        QTest::newRow("no position") << -1 << 600.0 << 0;
    }
    void start() {
        QFETCH(int, position);
        QFETCH(double, duration);
        QFETCH(int, expected);
        QCOMPARE(ResumeStart(position, duration), expected);
    }

    void text_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        // The first field is not padded but those after it are: 754 is 12 * 60 + 34, and 3723 is
        // 3600 + 2 * 60 + 3, giving "1:02:03".
        QTest::newRow("seconds") << 7 << "0:07";
        QTest::newRow("minutes") << 754 << "12:34";
        QTest::newRow("hours") << 3723 << "1:02:03";
    }
    void text() {
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        QCOMPARE(PositionText(seconds), expected);
    }

    // Positions move with their entries; one beside another video, or damaged, is dropped and
    // nothing else is lost.
    void fileRoundTrip() {
        QVERIFY(writeFile(path(), "[SYSTEM]\r\nCOUNT=4\r\n"
                                  "[ITEM0]\r\nVIDEOID=aaa\r\nTITLE=A\r\nPOSITION=120\r\nPOSITIONID=aaa\r\n"
                                  "[ITEM1]\r\nVIDEOID=bbb\r\nTITLE=B\r\nPOSITION=300\r\nPOSITIONID=old\r\n"
                                  "[ITEM2]\r\nVIDEOID=ccc\r\nTITLE=C\r\nPOSITION=-5\r\nPOSITIONID=ccc\r\n"
                                  "[ITEM3]\r\nVIDEOID=ddd\r\nTITLE=D\r\nPOSITION=soon\r\nPOSITIONID=ddd\r\n"));
        HistoryList list;
        QVERIFY(list.Load(path()));
        QCOMPARE(list.size(), 4);
        // Only ITEM0 has a valid number and a POSITIONID equal to its VIDEOID. ITEM1 belongs to
        // another id, ITEM2 is negative and ITEM3 is no number, yet their titles must still load.
        const QList<int> positions{120, -1, -1, -1};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(list.at(i).Position, positions[i]);
            QCOMPARE(list.at(i).Title, QString(QChar(u'A' + i)));
        }
        QCOMPARE(list.IndexOf(QStringLiteral("ccc")), 2);
        QCOMPARE(list.IndexOf(QStringLiteral("zzz")), -1);

        // A new first entry shifts the others down a section; their positions go with them.
        list.SetPosition(2, 45);
        // Add puts the entry in front, so "ccc", just given 45 at index 2, moves to index 3 and
        // "aaa" takes its 120 to index 1.
        QVERIFY(list.Add({QStringLiteral("new"), QStringLiteral("N")}));
        QVERIFY(list.Save(path()));
        HistoryList again;
        QVERIFY(again.Load(path()));
        QCOMPARE(again.size(), 5);
        const QList<int> after{-1, 120, -1, 45, -1};
        for (int i = 0; i < 5; ++i) QCOMPARE(again.at(i).Position, after[i]);
        const QByteArray text = readFile(path());
        // The stale key in the new first section is cleared, not left for the next reader.
        QVERIFY2(text.contains("[ITEM0]\r\nVIDEOID=new\r\nTITLE=N\r\nPOSITION=\r\nPOSITIONID=\r\n"), text);
        QVERIFY2(text.contains("[ITEM3]\r\nVIDEOID=ccc\r\nTITLE=C\r\nPOSITION=45\r\nPOSITIONID=ccc\r\n"), text);
    }

    // A history without positions is written exactly as before.
    void noPositionNoKeys() {
        HistoryList list;
        list.Add({QStringLiteral("aaa"), QStringLiteral("A")});
        const QString file = m_dir.filePath(QStringLiteral("plain.ini"));
        QVERIFY(list.Save(file));
        // The file did not exist before, so there is no old POSITION key to blank out and none may
        // be added.
        QCOMPARE(readFile(file), QByteArray("[SYSTEM]\r\nCOUNT=1\r\n[ITEM0]\r\nVIDEOID=aaa\r\nTITLE=A\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestResumePosition)
#include "test_resumeposition.moc"
