#pragma once
// The "Player" window: a top-level panel the user cannot close, filled by the movie control.
#include <QString>

#include "platform/DialogWindow.h"
#include "player/MovieEngine.h"
#include "res/SettingsFile.h"

class CShockwaveflash1;
class QTimer;

// The movie URL of a video: the player origin, "/v/", the ID as given and the fixed query.
QString MovieUrl(const QString &videoId);

class CPlayerDlg : public DialogWindow {
    Q_OBJECT
public:
    CPlayerDlg();
    ~CPlayerDlg() override;

    // Saves a volume or mute change still waiting for its moment, then hides the window.
    bool DestroyWindow() override;

    void PlayVideo(QString videoId);
    // A PlayVideo of videoId is likely soon: the movie's first question is asked now.
    void AskAhead(const QString &videoId);
    // Shows over the picture, until the next video, why a Load failed.
    void ShowProblem(const QString &text);
    CShockwaveflash1 *Flash() const { return m_flash; }

protected:
    bool OnInitDialog() override;
    QWidget *CreateCustomControl(const ControlTemplate &c) override;
    void resizeEvent(QResizeEvent *e) override;  // OnSize
    void closeEvent(QCloseEvent *e) override;
    void reject() override;                      // OnCancel

private:
    void soundChanged();
    // The captions last chosen, from Zembrin.ini, and each new choice into it.
    void keepCaptionChoice();
    void saveSound(SettingsFile::Report report);
    // The picture quality from Zembrin.ini for every Load, and a new choice into it.
    void keepQuality();

    CShockwaveflash1 *m_flash = nullptr;
    // Volume and mute are kept in the program's Zembrin.ini (none without a program folder).
    SoundLevel m_savedSound;
    QTimer *m_soundSave = nullptr;  // saves a moment after the last change
};
