/*
 * Builds a small dialog from a template and checks that its controls, sizes and data exchange
 * follow that template. sample() supplies the layout, EchoDialog binds its edit field to a string,
 * and the tests call Create() before they look up a control by id. Show is needed only where the
 * keyboard is used.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "platform/DialogWindow.h"

namespace {
// The sample layout's own controls.
constexpr int kEdit = 10;
constexpr int kGo = 11;
constexpr int kHidden = 12;

// kHidden lacks ws::Visible, and kGo is a plain push button rather than a default one; two of the
// tests depend on exactly these differences.
DialogTemplate sample() {
    return DialogTemplate{
        7, QStringLiteral("Sample"), QRect(0, 0, 100, 50), QStringLiteral("MS Shell Dlg"), 8,
        ws::Popup | ws::Caption | ws::SysMenu, 0,
        {
            {kEdit, ControlKind::Edit, QString(), QRect(4, 4, 40, 14), ws::Child | ws::Visible | ws::TabStop},
            {kGo, ControlKind::PushButton, QStringLiteral("Go"), QRect(50, 4, 30, 14),
             ws::Child | ws::Visible | ws::TabStop},
            {kHidden, ControlKind::PushButton, QStringLiteral("Hidden"), QRect(50, 24, 30, 14), ws::Child},
        }};
}

class EchoDialog : public DialogWindow {
public:
    EchoDialog() : DialogWindow(sample()) {}
    QString m_text;

protected:
    void DoDataExchange(bool save) override { DDX_Text(save, kEdit, m_text); }
};
}  // namespace

class TestDialogTemplate : public QObject {
    Q_OBJECT
private slots:
    void unitsFollowTheFont() {
        DialogUnits u{6, 13};
        // Four horizontal units make one baseX and eight vertical units one baseY: x is 4 * 6 / 4
        // = 6, the width 26 * 6 / 4 = 39, and both y and height 8 * 13 / 8 = 13.
        QCOMPARE(u.toPixels(QRect(4, 8, 26, 8)), QRect(6, 13, 39, 13));
        QCOMPARE(u.toX(3), 5);  // 4.5 rounds up
    }

    void controlsByIdWithPlacementAndVisibility() {
        EchoDialog d;
        d.Create();
        const DialogUnits u = d.Units();
        QVERIFY(u.baseX > 0 && u.baseY > 0);
        auto *edit = d.Item<QLineEdit>(kEdit);
        QVERIFY(edit);
        QCOMPARE(edit->geometry(), u.toPixels(QRect(4, 4, 40, 14)));
        QVERIFY(d.Item<QPushButton>(kGo));
        // isVisibleTo asks whether the control would show along with its dialog. isVisible would
        // be false for all controls here, as the dialog itself is not shown.
        QVERIFY(!d.GetDlgItem(kHidden)->isVisibleTo(&d));
        QCOMPARE(d.size(), u.toPixels(QRect(0, 0, 100, 50)).size());
        QCOMPARE(d.windowTitle(), QStringLiteral("Sample"));
    }

    void dataExchangeBothWays() {
        EchoDialog d;
        d.Create();
        d.m_text = QStringLiteral("日本語");
        // False copies the member into the control, true copies the control into the member.
        d.UpdateData(false);
        QCOMPARE(d.Item<QLineEdit>(kEdit)->text(), QStringLiteral("日本語"));
        d.Item<QLineEdit>(kEdit)->setText(QStringLiteral("abc"));
        d.UpdateData(true);
        QCOMPARE(d.m_text, QStringLiteral("abc"));
    }

    void enterDoesNotPressAButtonThatIsNotDefault() {
        EchoDialog d;
        d.Create();
        d.show();
        // The key press needs a window that is really on screen, so the test waits before it sets
        // the focus.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy clicked(d.Item<QPushButton>(kGo), &QPushButton::clicked);
        d.Item<QLineEdit>(kEdit)->setFocus();
        QTest::keyClick(d.Item<QLineEdit>(kEdit), Qt::Key_Return);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(d.isVisible());
    }
};

QTEST_MAIN(TestDialogTemplate)
#include "test_dialogtemplate.moc"
