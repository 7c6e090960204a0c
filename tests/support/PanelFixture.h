#pragma once
// For tests of folders above video/ (video, service): the control panel inside a host window, with a program folder of its own: the panel's
// Zembrin.ini and History.ini land there.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "platform/AppContext.h"
#include "res/Resource.h"
#include "player/Shockwaveflash1.h"
#include "support/TestFiles.h"
#include "video/ControlDlg.h"

// The tests' one way into the control panel's parts, which the panel keeps to itself.
struct PanelParts {
    static CPlayerDlg &player(CControlDlg &d) { return d.m_playerDlg; }
    static MovieEngine &engine(CControlDlg &d) { return *d.m_playerDlg.Engine(); }
    static CShockwaveflash1 *movie(CControlDlg &d) { return d.m_playerDlg.Flash(); }
    static CHistoryDlg &history(CControlDlg &d) { return d.m_historyDlg; }
    static PreparedLoad &prepared(CControlDlg &d) { return d.m_prepared; }
    static QString &input(CControlDlg &d) { return d.m_strInput; }
    static QString currentId(const CControlDlg &d) { return d.m_strCurrentId; }
};

struct Panel {
    QTemporaryDir dir;
    QWidget host;
    CControlDlg dlg;
    // settings: the Zembrin.ini the panel finds; a null one means no file. folder: a program
    // folder other than the panel's own (one that cannot be written, say).
    explicit Panel(const QByteArray &settings = QByteArray(), const QString &folder = QString()) {
        GetAppContext().CurrentDir = folder.isNull() ? dir.path() : folder;
        if (!settings.isNull()) writeFile(dir.filePath(QStringLiteral("Zembrin.ini")), settings);
        dlg.Create(&host);
        dlg.show();
        host.show();
    }
    ~Panel() { close(); }
    // Ends the panel as the program's end does: DestroyWindow saves both files.
    void close() {
        if (dlg.IsCreated()) dlg.DestroyWindow();
    }
    QLineEdit *box() { return dlg.Item<QLineEdit>(IDC_VIDEOID); }
    void load(const QString &text) {
        box()->setText(text);
        QTest::mouseClick(dlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
    }
    // The panel's parts, through PanelParts.
    CPlayerDlg &player() { return PanelParts::player(dlg); }
    MovieEngine &engine() { return PanelParts::engine(dlg); }
    CShockwaveflash1 *movie() { return PanelParts::movie(dlg); }
    CHistoryDlg &history() { return PanelParts::history(dlg); }
    PreparedLoad &prepared() { return PanelParts::prepared(dlg); }
    QString &input() { return PanelParts::input(dlg); }
    QString currentId() const { return PanelParts::currentId(dlg); }
    QTreeWidget *rows() { return history().m_listCtrl; }
    int recorded() { return history().m_items.size(); }
    QString historyFile() const { return dir.filePath(QStringLiteral("History.ini")); }
};
