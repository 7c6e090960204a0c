// The names a desktop knows Zembrin by come from one place (res/ProgramIds.h); the one moc
// needs as a literal, and the installed desktop entry's file name, must say the same.
#include <QFile>
#include <QTest>

#include "desktop/SingleInstance.h"
#include "res/ProgramIds.h"

class TestProgramIds : public QObject {
    Q_OBJECT
private slots:
    void handOverInterfaceIsTheBusName() {
        const QMetaObject &mo = SingleInstance::staticMetaObject;
        const int i = mo.indexOfClassInfo("D-Bus Interface");
        QVERIFY(i >= 0);
        QCOMPARE(QString::fromLatin1(mo.classInfo(i).value()), BusName());
    }
    void desktopEntryIsNamedByTheDesktopId() {
        const QString dir = QStringLiteral(ZEMBRIN_SOURCE_DIR "/src/res/desktop/");
        QVERIFY2(QFile::exists(dir + DesktopId() + QStringLiteral(".desktop")), qPrintable(DesktopId()));
        QVERIFY2(QFile::exists(dir + DesktopId() + QStringLiteral(".metainfo.xml")), qPrintable(DesktopId()));
    }
};

QTEST_GUILESS_MAIN(TestProgramIds)
#include "test_programids.moc"
