/*
 * Exercises the play queue in memory and through its INI file. Entries go in by Start and Append,
 * the mark is set by SetCurrent, and Save and Load carry both to disk and back. The tests share
 * one file path in a temporary folder, but each test that loads writes the file first, so they
 * don't depend on their order. Damaged files are expected to load with whatever can still be read.
 */
#include <QTemporaryDir>
#include <QTest>

#include "support/TestFiles.h"
#include "video/PlayQueue.h"

namespace {
// Pads to six digits, so 2 gives Entry000002: eleven characters, the length of a whole video ID.
// From 1000000 on the ID would grow longer.
QString idOf(int n) { return QStringLiteral("Entry%1").arg(n, 6, 10, QLatin1Char('0')); }
// The number serves as the duration too. An empty reason means the entry can play; any other text
// makes Next and Previous pass over it.
QueueEntry entry(int n, const QString &reason = QString()) { return {idOf(n), QStringLiteral("曲 %1").arg(n), n, reason}; }
QStringList ids(const PlayQueue &q) {
    QStringList out;
    for (const QueueEntry &e : q.Entries()) out << e.id;
    return out;
}
}  // namespace

class TestPlayQueue : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Queue.ini")); }

private slots:
    void roundTrip() {
        PlayQueue q;
        q.Start(QStringLiteral("PLround_1-x"));
        // Append returns how many it took: "short" is no whole ID and is dropped, so four entries
        // give 3 and the later ones move up, which makes index 2 the quoted title.
        QCOMPARE(q.Append({entry(0), {QStringLiteral("short"), {}, -1, {}}, entry(1, QStringLiteral("private")),
                           {idOf(2), QStringLiteral(" \"引用\" = 題 "), -1, {}}}),
                 3);
        q.SetCurrent(2);
        QVERIFY(q.Save(path()));
        PlayQueue back;
        QVERIFY(back.Load(path()));
        QCOMPARE(back.ListId(), QStringLiteral("PLround_1-x"));
        QCOMPARE(ids(back), (QStringList{idOf(0), idOf(1), idOf(2)}));
        QCOMPARE(back.Entries()[0].title, QStringLiteral("曲 0"));
        // Quotes, an equals sign and blanks at both ends are what INI reading could strip or split
        // on; the title must come back unchanged.
        QCOMPARE(back.Entries()[2].title, QStringLiteral(" \"引用\" = 題 "));
        QCOMPARE(back.Entries()[2].duration, -1);
        QCOMPARE(back.Entries()[1].reason, QStringLiteral("private"));
        QCOMPARE(back.Current(), 2);
        // A shorter queue saved over a longer one reads back as the shorter.
        back.Remove(0);
        QVERIFY(back.Save(path()));
        // q still holds three entries here, so this also shows that Load replaces the contents and
        // does not add to them.
        QVERIFY(q.Load(path()));
        QCOMPARE(ids(q), (QStringList{idOf(1), idOf(2)}));
        // The mark stood at 2; removing the entry before it moved it to 1, and that was saved.
        QCOMPARE(q.Current(), 1);
    }

    void damaged_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("list");
        const QByteArray two = "[ITEM0]\nID=Entry000000\n[ITEM1]\nID=Entry000001\n";
        QTest::newRow("missing file's stand-in: empty") << QByteArray() << QStringList() << -1 << "";
        // The count decides how many items are read; without it, sound items are left alone.
        QTest::newRow("no count") << two << QStringList() << -1 << "";
        QTest::newRow("count past the items") << "[QUEUE]\nCOUNT=9\nCURRENT=1\n" + two
                                              << QStringList{idOf(0), idOf(1)} << 1 << "";
        // Reading stops at the first bad ID, so the good ITEM2 behind it is not read either.
        QTest::newRow("an item's ID broken ends it")
            << QByteArray("[QUEUE]\nCOUNT=3\n[ITEM0]\nID=Entry000000\n[ITEM1]\nID=../../x\n[ITEM2]\nID=Entry000002\n")
            << QStringList{idOf(0)} << -1 << "";
        QTest::newRow("negative count") << "[QUEUE]\nCOUNT=-5\n" + two << QStringList() << -1 << "";
        // Only the mark is lost: 7 is past the two entries, so nothing is marked and both stay.
        QTest::newRow("current out of range") << "[QUEUE]\nCOUNT=2\nCURRENT=7\n" + two
                                              << QStringList{idOf(0), idOf(1)} << -1 << "";
        QTest::newRow("bad list ID") << "[QUEUE]\nLIST=PL/../x\nCOUNT=2\n" + two << QStringList{idOf(0), idOf(1)} << -1 << "";
        QTest::newRow("good list ID") << QByteArray("[QUEUE]\nLIST=PLok\nCOUNT=0\n") << QStringList() << -1 << "PLok";
        // The length is given because the bytes hold zeros, at which a plain literal would end.
        QTest::newRow("binary junk") << QByteArray("\xff\xfe\x00[\x00Q\x00\n\x01\x02\x03", 12) << QStringList() << -1 << "";
        QTest::newRow("huge count, no items") << QByteArray("[QUEUE]\nCOUNT=999999999999\n") << QStringList() << -1 << "";
    }
    // Load must return true on every row, the empty file included: damage costs entries or values,
    // not the load.
    void damaged() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, read);
        QFETCH(int, current);
        QFETCH(QString, list);
        QVERIFY(writeFile(path(), text));
        PlayQueue q;
        QVERIFY(q.Load(path()));
        QCOMPARE(ids(q), read);
        QCOMPARE(q.Current(), current);
        QCOMPARE(q.ListId(), list);
    }

    // Values out of their range read as none; a reason never written reads as unplayable.
    void damagedValues() {
        // Both lengths, one negative and one too large for 32 bits, read as -1. The unknown reason
        // becomes "unavailable" and not an empty text, which would make the entry playable.
        QVERIFY(writeFile(path(), "[QUEUE]\nCOUNT=2\n[ITEM0]\nID=Entry000000\nLENGTH=-3\nREASON=whatever\n"
                                  "[ITEM1]\nID=Entry000001\nLENGTH=99999999999\nREASON=deleted\n"));
        PlayQueue q;
        QVERIFY(q.Load(path()));
        QCOMPARE(q.size(), 2);
        QCOMPARE(q.Entries()[0].duration, -1);
        QCOMPARE(q.Entries()[1].duration, -1);
        QCOMPARE(q.Entries()[0].reason, QStringLiteral("unavailable"));
        QCOMPARE(q.Entries()[1].reason, QStringLiteral("deleted"));
    }

    void theCut() {
        PlayQueue q;
        q.Start(QStringLiteral("PLlong"));
        QList<QueueEntry> page;
        for (int n = 0; n < PlayQueue::kMaxEntries + 100; ++n) page << entry(n);
        // A hundred entries too many are offered; the first kMaxEntries are taken and Cut reports
        // that the rest were left out.
        QCOMPARE(q.Append(page), PlayQueue::kMaxEntries);
        QVERIFY(q.Cut());
        QCOMPARE(q.Append({entry(1)}), 0);
        QCOMPARE(q.size(), PlayQueue::kMaxEntries);
        // A file that names more is read to the cut.
        QByteArray text = "[QUEUE]\nCOUNT=" + QByteArray::number(PlayQueue::kMaxEntries + 1) + "\n";
        // The loop runs to kMaxEntries inclusive, so the file really holds one item more than the
        // limit, matching its COUNT.
        for (int n = 0; n <= PlayQueue::kMaxEntries; ++n) text += "[ITEM" + QByteArray::number(n) + "]\nID=" + idOf(n).toLatin1() + "\n";
        QVERIFY(writeFile(path(), text));
        PlayQueue back;
        QVERIFY(back.Load(path()));
        QCOMPARE(back.size(), PlayQueue::kMaxEntries);
        QVERIFY(back.Cut());
        QCOMPARE(back.Entries().last().id, idOf(PlayQueue::kMaxEntries - 1));
    }

    // Next and previous pass over the entries that cannot play; moving and removing keep the mark.
    void order() {
        PlayQueue q;
        q.Start(QStringLiteral("PLorder"));
        q.Append({entry(0), entry(1, QStringLiteral("deleted")), entry(2), entry(3, QStringLiteral("private"))});
        // With nothing marked, Next gives the first entry that can play. It only returns an index;
        // the mark moves by SetCurrent.
        QCOMPARE(q.Next(), 0);
        q.SetCurrent(0);
        QCOMPARE(q.Previous(), -1);
        // Entry 1 is deleted, so from 0 the next is 2. From 2 only the private entry 3 is left,
        // hence -1 below.
        QCOMPARE(q.Next(), 2);
        q.SetCurrent(2);
        QCOMPARE(q.Next(), -1);
        QCOMPARE(q.Previous(), 0);
        // The order becomes 0, 2, 1, 3 and the mark follows its entry from 2 to 1.
        QVERIFY(q.MoveUp(2));
        QCOMPARE(q.Current(), 1);
        QVERIFY(!q.MoveUp(0));
        QVERIFY(!q.MoveDown(3));
        // Moving the unmarked first entry down pushes the marked one up, so the mark goes from 1
        // to 0.
        QVERIFY(q.MoveDown(0));
        QCOMPARE(q.Current(), 0);
        QCOMPARE(ids(q), (QStringList{idOf(2), idOf(0), idOf(1), idOf(3)}));
        // The one playing removed: nothing marked, the next is the one that followed it.
        q.Remove(0);
        QCOMPARE(q.Current(), -1);
        QCOMPARE(q.Next(), 0);
        q.SetCurrent(0);
        // Removing an entry behind the marked one leaves the mark at 0; entry 3 moves up to index
        // 1.
        q.Remove(1);
        QCOMPARE(q.Current(), 0);
        QCOMPARE(q.IndexOf(idOf(3)), 1);
        QCOMPARE(q.IndexOf(idOf(9)), -1);
        q.Clear();
        QCOMPARE(q.size(), 0);
        QCOMPARE(q.Next(), -1);
    }
};

QTEST_GUILESS_MAIN(TestPlayQueue)
#include "test_playqueue.moc"
