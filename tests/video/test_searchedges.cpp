// The search window's results on a catalog: the first row is the current one and chosen, so
// 再生 and Enter play it with no click first.
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "platform/AppContext.h"
#include "res/Resource.h"
#include "support/LocalService.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestFiles.h"
#include "video/SearchDlg.h"

class TestSearchEdges : public QObject {
    Q_OBJECT
private slots:
    void theFirstRowIsCurrent() {
        QTemporaryDir catalog;
        for (const char *id : {"CatNap00001", "CatWalk0001"}) {
            QVERIFY(writeFile(catalog.filePath(QString::fromLatin1(id) + QStringLiteral(".mp4")), "not played here"));
            QVERIFY(LocalService::writeTitle(catalog.path(), QString::fromLatin1(id), QStringLiteral("猫 ") + QString::fromLatin1(id)));
        }
        LocalService service(catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        service.useAsOrigins();
        GetAppContext().CurrentDir = catalog.path();
        CSearchDlg dlg;
        QVERIFY(dlg.Create());
        MessageBoxCatcher boxes;
        dlg.Open(QStringLiteral("猫"));
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.Searching(), 15000);
        QCOMPARE(dlg.m_listCtrl->topLevelItemCount(), 2);
        QTreeWidgetItem *first = dlg.m_listCtrl->topLevelItem(0);
        QCOMPARE(dlg.m_listCtrl->currentItem(), first);
        QVERIFY(first->isSelected());
        // With no control panel to play through, 再生 has nothing to do but complain when
        // nothing is chosen.
        QTest::mouseClick(dlg.Item<QPushButton>(IDC_PLAYFOUND), Qt::LeftButton);
        QTest::qWait(300);
        QCOMPARE(boxes.take(), QStringList());
        dlg.DestroyWindow();
    }
};

QTEST_MAIN(TestSearchEdges)
#include "test_searchedges.moc"
