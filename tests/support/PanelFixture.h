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
#include "support/TestFiles.h"
#include "video/ControlDlg.h"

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
    QTreeWidget *rows() { return dlg.m_historyDlg.m_listCtrl; }
    int recorded() const { return dlg.m_historyDlg.m_items.size(); }
    QString historyFile() const { return dir.filePath(QStringLiteral("History.ini")); }
};
