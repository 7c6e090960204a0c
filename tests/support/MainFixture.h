#pragma once
// For tests of app/: the main window, created with a program folder of its own (or one given,
// where an earlier run left its files) and ended through DestroyWindow, so its files are
// written as at the program's end; and what those tests do with it.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/ZembrinDlg.h"
#include "platform/AppContext.h"
#include "res/Resource.h"
#include "support/PanelFixture.h"
#include "support/TestFiles.h"

struct MainWindow {
    QTemporaryDir own;
    QString dir;  // the program folder
    CZembrinDlg dlg;

    // folder: the program folder (empty: one of its own); history: a History.ini the program
    // finds there at its start (null: none).
    explicit MainWindow(const QString &folder = QString(), const QByteArray &history = QByteArray())
        : dir(folder.isEmpty() ? own.path() : folder) {
        GetAppContext().CurrentDir = dir;
        if (!history.isNull()) writeFile(file(QStringLiteral("History.ini")), history);
        dlg.Create();
    }
    ~MainWindow() {
        if (dlg.IsCreated()) dlg.DestroyWindow();
    }
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    QString file(const QString &name) const { return dir + QLatin1Char('/') + name; }
    // The window menu's item for command id; null when there is none.
    QAction *menuItem(unsigned id) const {
        for (QAction *a : dlg.GetSystemMenu()->actions())
            if (a->data().toUInt() == id) return a;
        return nullptr;
    }
    MovieEngine &engine() { return PanelParts::engine(dlg.m_controlDlg); }
    // text typed into the panel's box, and Load pressed.
    void load(const QString &text) {
        dlg.m_controlDlg.Item<QLineEdit>(IDC_VIDEOID)->setText(text);
        QTest::mouseClick(dlg.m_controlDlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
    }
    // A search for words from the search window's own box; false when it did not end.
    bool find(const QString &words) {
        dlg.m_searchDlg.Open();
        dlg.m_searchDlg.Item<QLineEdit>(IDC_SEARCHWORDS)->setText(words);
        QTest::mouseClick(dlg.m_searchDlg.Item<QPushButton>(IDC_SEARCH), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !dlg.m_searchDlg.Searching(); }, 15000);
    }
};
