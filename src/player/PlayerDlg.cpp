#include "player/PlayerDlg.h"

#include <QCloseEvent>
#include <QFile>
#include <QResizeEvent>
#include <QTimer>
#include <cmath>

#include "player/Captions.h"
#include "player/InitialProperties.h"
#include "player/MovieAccessible.h"
#include "player/PictureQuality.h"
#include "player/Shockwaveflash1.h"
#include "player/SoundSettings.h"
#include "platform/AppContext.h"
#include "res/Endpoints.h"
#include "res/ProgramIcon.h"
#include "res/SignInRequests.h"
#include "res/Templates.h"
#include "wire/Wire.h"

QString MovieUrl(const QString &videoId) {
    return WithSignIn(PlayerOrigin() + QString::fromLatin1(wire::kMovieRoute) + videoId +
                      QStringLiteral("?version=3&rel=0&autoplay=1&loop=1"));
}

CPlayerDlg::CPlayerDlg() : DialogWindow(PlayerTemplate()) {}

CPlayerDlg::~CPlayerDlg() {
    // A Player dropped without DestroyWindow: still save, but only where the program folder is
    // still known (the end of a run forgets it before the windows go).
    if (m_soundSave && m_soundSave->isActive() && !GetAppContext().CurrentDir.isEmpty())
        saveSound(SettingsFile::Report::LogOnly);
    // The control's renderer goes before the engine's core.
    delete m_flash;
    m_flash = nullptr;
}

bool CPlayerDlg::DestroyWindow() {
    // A change not yet saved is saved now, while the program folder is still known; at the
    // end, a failure goes to standard error only.
    if (m_soundSave && m_soundSave->isActive()) saveSound(SettingsFile::Report::LogOnly);
    return DialogWindow::DestroyWindow();
}

QWidget *CPlayerDlg::CreateCustomControl(const ControlTemplate &c) {
    if (c.id != kMovieControlId) return nullptr;
    QFile f(QStringLiteral(":/player_init.bin"));
    MovieSettings settings;
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    // A block that does not decode leaves the control without its initial properties.
    if (!LoadMovieSettings(f.readAll(), kMovieControlId, settings).isEmpty()) return nullptr;
    InstallMovieAccessibility();
    m_engine = std::make_unique<MovieEngine>(settings);
    m_flash = new CShockwaveflash1(*m_engine, this);
    return m_flash;
}

bool CPlayerDlg::OnInitDialog() {
    // The PNGs, as every window: no SVG image support is needed at run time.
    setWindowIcon(ProgramIcon());
    if (m_flash && !GetAppContext().CurrentDir.isEmpty()) {
        m_savedSound = ReadSoundLevel(SettingsFile::Program());
        m_engine->SetSound(m_savedSound);
        m_soundSave = new QTimer(this);
        m_soundSave->setSingleShot(true);
        m_soundSave->setInterval(700);
        connect(m_soundSave, &QTimer::timeout, this, [this] { saveSound(SettingsFile::Report::UserAndLog); });
        connect(m_engine.get(), &MovieEngine::soundChanged, this, &CPlayerDlg::soundChanged);
        keepCaptionChoice();
        keepQuality();
    }
    return true;
}

void CPlayerDlg::keepCaptionChoice() {
    m_engine->SetCaptionChoice(ReadCaptionChoice(SettingsFile::Program()));
    // Saved as soon as the viewer chooses: a choice is one click, not a drag.
    connect(m_engine.get(), &MovieEngine::captionChoiceChanged, this, [this] {
        SettingsFile &settings = SettingsFile::Program();
        StoreCaptionChoice(settings, m_engine->CaptionChoiceNow());
        settings.Save(SettingsFile::Report::UserAndLog);
    });
}

void CPlayerDlg::keepQuality() {
    // Every Load plays at the kept quality; a choice is saved at once, as the choice itself.
    MovieEngine &engine = *m_engine;
    engine.SetQuality(ReadQuality(SettingsFile::Program()));
    connect(&engine, &MovieEngine::qualityChanged, this, [](int cap) {
        SettingsFile &settings = SettingsFile::Program();
        StoreQuality(settings, cap);
        settings.Save(SettingsFile::Report::UserAndLog);
    });
}

void CPlayerDlg::soundChanged() {
    // A drag of the volume bar changes it many times: one save after the last change.
    m_soundSave->start();
}

void CPlayerDlg::saveSound(SettingsFile::Report report) {
    m_soundSave->stop();
    const PlaybackState &s = m_engine->State();
    const SoundLevel now{int(std::lround(s.volume)), s.mute};
    if (now == m_savedSound) return;
    SettingsFile &settings = SettingsFile::Program();
    StoreSoundLevel(settings, now);
    // A failure is told as every save of Zembrin.ini tells it; the next change tries again.
    if (settings.Save(report)) m_savedSound = now;
}

void CPlayerDlg::PlayVideo(QString videoId, const MovieQuestion &ahead) {
    if (m_engine) m_engine->LoadMovie(0, MovieUrl(videoId), ahead);
}

void CPlayerDlg::ShowProblem(const QString &text) {
    if (m_engine) m_engine->ShowNotice(text);
}

MovieQuestion CPlayerDlg::PrepareVideo(const QString &videoId) const {
    return m_engine ? m_engine->PrepareQuestion(MovieUrl(videoId)) : MovieQuestion{};
}

void CPlayerDlg::resizeEvent(QResizeEvent *e) {
    DialogWindow::resizeEvent(e);
    if (!m_flash) return;
    // Whatever the kind of size change, the control covers the whole client area.
    m_flash->setGeometry(rect());
}

void CPlayerDlg::closeEvent(QCloseEvent *e) { e->ignore(); }

void CPlayerDlg::reject() {}
