/*
 * Passes what the desktop asks on to the main window and its panels, keeping no state of its own.
 * Reads are answered at once; Load and Quit wait on a zero timer, so the caller has its return
 * before either starts.
 */
#include "app/OutsideRequests.h"

#include <QTimer>

#include "app/ZembrinDlg.h"
#include "history/CharacterReferences.h"
#include "platform/ModelessWindow.h"

void LoadFromOutside(CZembrinDlg &main, const QString &target) {
    // Nothing loads into a window that is closing.
    if (main.isVisible()) main.m_controlDlg.LoadText(target);
}

MovieEngine *OutsideRequests::Engine() const { return m_main.m_controlDlg.Engine(); }

CQueueDlg *OutsideRequests::Queue() const { return &m_main.m_queueDlg; }

QString OutsideRequests::CurrentId() const { return m_main.m_controlDlg.CurrentId(); }

QString OutsideRequests::Title(const QString &id) const {
    const HistoryList &items = m_main.m_controlDlg.History();
    const int i = items.IndexOf(id);
    // An ID not in the history gives an empty title. Stored titles may hold character references,
    // decoded here.
    return i >= 0 ? DecodeCharacterReferences(items.at(i).Title) : QString();
}

void OutsideRequests::Load(const QString &target) {
    // Answer the bus first: a Load waits on the title lookup.
    QTimer::singleShot(0, &m_main, [this, target] { LoadFromOutside(m_main, target); });
}

void OutsideRequests::Raise() { BringToFront(&m_main); }

void OutsideRequests::Quit() {
    QTimer::singleShot(0, &m_main, [this] { m_main.close(); });
}
