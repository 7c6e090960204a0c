#pragma once
// The "Player" window: a top-level panel the user cannot close, filled by the movie control.
#include <QString>

#include "platform/DialogWindow.h"

class CShockwaveflash1;

// The movie URL of a video: the player origin, "/v/", the ID as given and the fixed query.
QString MovieUrl(const QString &videoId);

class CPlayerDlg : public DialogWindow {
    Q_OBJECT
public:
    CPlayerDlg();
    ~CPlayerDlg() override;

    void PlayVideo(QString videoId);
    CShockwaveflash1 *Flash() const { return m_flash; }

protected:
    bool OnInitDialog() override;
    QWidget *CreateCustomControl(const ControlTemplate &c) override;
    void resizeEvent(QResizeEvent *e) override;  // OnSize
    void closeEvent(QCloseEvent *e) override;
    void reject() override;                      // OnCancel

private:
    CShockwaveflash1 *m_flash = nullptr;
};
