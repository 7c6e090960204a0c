#include "app/OutsideRequests.h"

#include <QTimer>
#include <QWidget>

#include "app/ZembrinDlg.h"
#include "history/CharacterReferences.h"
#include "platform/LongCommand.h"
#include "player/Shockwaveflash1.h"

void LoadFromOutside(CZembrinDlg &main, const QString &target) {
    // Nothing loads into a window that is closing. While a lookup runs the Load would be
    // dropped: the box keeps what the user typed.
    if (target.isEmpty() || !main.isVisible() || LongCommand::Running()) return;
    CControlDlg &panel = main.m_controlDlg;
    panel.m_strInput = target;
    panel.UpdateData(false);
    panel.OnLoad();
}

void BringToFront(QWidget *window) {
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

MovieEngine *OutsideRequests::Engine() const {
    CShockwaveflash1 *flash = m_main.m_controlDlg.m_playerDlg.Flash();
    return flash ? &flash->Engine() : nullptr;
}

QString OutsideRequests::CurrentId() const { return m_main.m_controlDlg.m_strCurrentId; }

QString OutsideRequests::Title(const QString &id) const {
    const HistoryList &items = m_main.m_controlDlg.m_historyDlg.m_items;
    const int i = items.IndexOf(id);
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
