// The kept videos' window (保存したビデオ) as the main window owns it, on a bridge with a store in
// front of the tests' media site: the rows as a keep runs and ends, read again when shown (a
// video added to the folder by hand among them), one played by Enter with the site gone, one
// deleted by Delete after the question, the window closed by Esc: keys only.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <httplib.h>

#include "app/ZembrinDlg.h"
#include "platform/AppContext.h"
#include "player/MovieEngine.h"
#include "res/Resource.h"
#include "service/BridgeOnSite.h"
#include "support/MainFixture.h"
#include "support/TestFiles.h"
#include "video/KeptVideos.h"

namespace {
const QString kFirst = QStringLiteral("KeptWin-0A1"), kSecond = QStringLiteral("KeptWin-0B2");
const QString kTitle = QStringLiteral("一本目 & 保存"), kSecondTitle = QStringLiteral("二本目");

struct Main : MainWindow {
    CKeptDlg &kept() { return dlg.m_keptDlg; }
    QTreeWidget *rows() { return kept().m_listCtrl; }
    QStringList row(int i) {
        QStringList t;
        for (int c = 0; c < 4; ++c) t << rows()->topLevelItem(i)->text(c);
        return t;
    }
    void openFromTheMenu() {
        QAction *item = menuItem(IDM_KEPT);
        if (!item) QFAIL("no 保存したビデオ in the window menu");
        item->trigger();
    }
};

int post(const LocalService &service, const QString &path) {
    httplib::Client c("127.0.0.1", service.port());
    const auto r = c.Post(path.toStdString(), "", "text/plain");
    return r ? r->status : 0;
}

qint64 bytesOf(const QString &folder, const QString &id) {
    qint64 n = 0;
    for (const QFileInfo &f : QDir(folder).entryInfoList({id + QStringLiteral(".*")}, QDir::Files)) n += f.size();
    return n;
}

// Answers the next question box with key, once it is up; its text goes into text.
void answerWith(Qt::Key key, QString *text) {
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, key, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) return;
        *text = box->text();
        timer->stop();
        timer->deleteLater();
        QTest::keyClick(box, key);
    });
    timer->start(50);
}
}  // namespace

class TestKeptWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;

private slots:
    void initTestCase() {
        QVERIFY(MakeApartMedia(m_media.path(), 8));
    }

    void keysOnly() {
        QTemporaryDir store;
        BridgeOnSite s;
        s.start(m_media, m_tools, kTitle, 0, QStringLiteral("ok"), QStringLiteral("split"),
                QStringLiteral("piece=262144,rate=150000"), {QStringLiteral("--store"), store.path()});
        if (QTest::currentTestFailed()) return;
        QCOMPARE(post(*s.bridge, QStringLiteral("/keep/") + kFirst), 200);

        Main m;
        QVERIFY(!m.kept().isVisible());
        m.openFromTheMenu();
        QVERIFY(m.kept().isVisible());
        QCOMPARE(m.kept().windowTitle(), QStringLiteral("保存したビデオ"));
        QCOMPARE(m.kept().accessibleName(), QStringLiteral("保存したビデオ"));
        QCOMPARE(m.kept().parentWidget(), &m.dlg);
        QCOMPARE(m.rows()->accessibleName(), QStringLiteral("保存したビデオの一覧"));
        QCOMPARE(m.kept().Item<QPushButton>(IDC_KEPTPLAY)->text(), QStringLiteral("再生"));
        QCOMPARE(m.kept().Item<QPushButton>(IDC_KEPTDELETE)->text(), QStringLiteral("削除"));
        QTRY_COMPARE(QApplication::focusWidget(), m.rows());

        // Under way, then kept: the window reads the listing again by itself until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(m.rows()->topLevelItemCount() == 1 &&
                                     (m.row(0)[2].startsWith(QStringLiteral("保存中")) || m.row(0)[2] == QStringLiteral("保存待ち")),
                                 20000);
        // Not yet whole: Enter says so and plays nothing.
        QTest::keyClick(m.rows(), Qt::Key_Return);
        QCOMPARE(m.kept().SpaceText(), QStringLiteral("この動画はまだ保存が終わっていません。"));
        QCOMPARE(m.engine().Phase(), LoadPhase::Idle);
        QTRY_VERIFY_WITH_TIMEOUT(m.kept().Rows().value(0).Plays(), 60000);
        const KeptRow first = m.kept().Rows()[0];
        QCOMPARE(m.row(0), (QStringList{kTitle, SizeText(bytesOf(store.path(), kFirst)), KeptDateText(first.keptAt),
                                        QStringLiteral("720p")}));
        QVERIFY(first.keptAt > 0);
        QVERIFY(m.rows()->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString().startsWith(kTitle + QStringLiteral("、")));

        // Esc hides it; a video copied into the folder by hand (its title edited) shows when
        // the window is shown again.
        QTest::keyClick(m.rows(), Qt::Key_Escape);
        QVERIFY(!m.kept().isVisible());
        for (const QString &f : QDir(store.path()).entryList({kFirst + QStringLiteral(".*")}, QDir::Files)) {
            QByteArray bytes = readFile(store.filePath(f));
            if (f.endsWith(QLatin1String(".meta"))) bytes.replace(kTitle.toUtf8(), kSecondTitle.toUtf8());
            QVERIFY(writeFile(store.filePath(QString(f).replace(kFirst, kSecond)), bytes));
        }
        m.openFromTheMenu();
        QTRY_COMPARE(m.rows()->topLevelItemCount(), 2);
        QCOMPARE(m.row(1)[0], kSecondTitle);
        const qint64 total = bytesOf(store.path(), kFirst) + bytesOf(store.path(), kSecond);
        QVERIFY2(m.kept().SpaceText().startsWith(QStringLiteral("合計 %1・空き ").arg(SizeText(total))),
                 qPrintable(m.kept().SpaceText()));

        // The site and the resolver gone: Down, Enter plays the second from disk, its title kept.
        s.site.reset();
        QVERIFY(writeFile(s.resolver, "#!/bin/sh\ncase \"$*\" in *--version*) echo 2023.01.01;; *) exit 1;; esac\n"));
        QTRY_COMPARE(m.kept().focusWidget(), m.rows());
        QTest::keyClick(m.rows(), Qt::Key_Down);
        QCOMPARE(m.rows()->currentItem(), m.rows()->topLevelItem(1));
        QTest::keyClick(m.rows(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return m.engine().Phase() == LoadPhase::Open && m.engine().State().timePos > 0.5; },
                                30000));
        QCOMPARE(m.dlg.m_controlDlg.History().at(0).VideoID, kSecond);
        QCOMPARE(m.dlg.m_controlDlg.History().at(0).Title, kSecondTitle);

        // Delete asks; Esc answers no and nothing goes; Y answers yes and the row and its files go.
        m.kept().Open();
        QTRY_COMPARE(m.kept().focusWidget(), m.rows());
        QString asked;
        answerWith(Qt::Key_Escape, &asked);
        QTest::keyClick(m.rows(), Qt::Key_Delete);
        QVERIFY2(asked.contains(QStringLiteral("「二本目」を削除しますか")), qPrintable(asked));
        QCOMPARE(m.rows()->topLevelItemCount(), 2);
        QVERIFY(bytesOf(store.path(), kSecond) > 0);
        asked.clear();
        answerWith(Qt::Key_Y, &asked);
        QTest::keyClick(m.rows(), Qt::Key_Delete);
        QVERIFY(!asked.isEmpty());
        QTRY_COMPARE(m.rows()->topLevelItemCount(), 1);
        QCOMPARE(m.row(0)[0], kTitle);
        QCOMPARE(QDir(store.path()).entryList({kSecond + QStringLiteral(".*")}, QDir::Files), QStringList());
        QTRY_VERIFY(m.kept().SpaceText().startsWith(QStringLiteral("合計 %1・").arg(SizeText(bytesOf(store.path(), kFirst)))));
    }
};

QTEST_MAIN(TestKeptWindow)
#include "test_keptwindow.moc"
