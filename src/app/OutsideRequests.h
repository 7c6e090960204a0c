#pragma once
// What the desktop may ask of a running Zembrin (a later start, the media-player interface):
// load an ID or URL as typed and Load pressed, and bring the main window to the front.
#include <QString>

#include "desktop/DesktopHost.h"

class CZembrinDlg;

// Puts target into the VideoID box and presses Load. Empty, a main window no longer shown, or
// a lookup running (its Load would be dropped) does nothing.
void LoadFromOutside(CZembrinDlg &main, const QString &target);

// The main window and its panels as the desktop room sees them.
class OutsideRequests : public DesktopHost {
public:
    explicit OutsideRequests(CZembrinDlg &main) : m_main(main) {}

    MovieEngine *Engine() const override;
    CQueueDlg *Queue() const override;
    QString CurrentId() const override;
    QString Title(const QString &id) const override;
    void Load(const QString &target) override;
    void Raise() override;
    void Quit() override;

private:
    CZembrinDlg &m_main;
};
