// A window's close box while a box it owns is up: the request is the box's to answer first,
// so the window stays; once the box is gone, the same request closes it.
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "platform/OwnerModal.h"
#include "support/XWindows.h"

class TestOwnerModalEdges : public QObject {
    Q_OBJECT
private slots:
    void ownersCloseBoxWaitsForItsBox() {
        QWidget owner, marker;
        owner.setWindowTitle(QStringLiteral("owner"));
        marker.setWindowTitle(QStringLiteral("marker"));
        owner.show();
        marker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner) && QTest::qWaitForWindowExposed(&marker));
        QDialog box;
        bool asked = false, delivered = false, ownerShown = false;
        QTimer::singleShot(300, &box, [&] {
            // The X server hands this process its messages in order: once the marker's close
            // has come, so has the owner's before it.
            asked = requestWindowClose(&owner) && requestWindowClose(&marker);
            delivered = QTest::qWaitFor([&marker] { return !marker.isVisible(); }, 20000);
            ownerShown = owner.isVisible();
            box.accept();
        });
        ExecOwnerModal(box, &owner);
        QVERIFY(asked);
        QVERIFY(delivered);
        QVERIFY(ownerShown);
        QVERIFY(owner.isVisible());
        QVERIFY(requestWindowClose(&owner));
        QTRY_VERIFY_WITH_TIMEOUT(!owner.isVisible(), 20000);
    }
};

QTEST_MAIN(TestOwnerModalEdges)
#include "test_ownermodaledges.moc"
