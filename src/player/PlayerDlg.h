#pragma once
// The "Player" window: a top-level panel the user cannot close, filled by the movie control.
// It owns the movie engine and hands it to the control, and to whoever drives the movie.
#include <QString>
#include <memory>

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

    // ahead: the movie's first question, asked by PrepareVideo for this video.
    void PlayVideo(QString videoId, const MovieQuestion &ahead = {});
    // A PlayVideo of videoId is likely soon: the movie's first question, asked now.
    MovieQuestion PrepareVideo(const QString &videoId) const;
    // Shows over the picture, until the next video, why a Load failed.
    void ShowProblem(const QString &text);
    // The engine, null without a movie control; the control, for the window tests and the bench.
    MovieEngine *Engine() const { return m_engine.get(); }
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

    std::unique_ptr<MovieEngine> m_engine;  // made with the control, from its initial properties
    CShockwaveflash1 *m_flash = nullptr;
    // Volume and mute are kept in the program's Zembrin.ini (none without a program folder).
    SoundLevel m_savedSound;
    QTimer *m_soundSave = nullptr;  // saves a moment after the last change
};
