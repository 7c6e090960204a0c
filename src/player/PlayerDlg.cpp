#include "player/PlayerDlg.h"

#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QResizeEvent>

#include "player/InitialProperties.h"
#include "player/Shockwaveflash1.h"
#include "res/Endpoints.h"
#include "res/Templates.h"

QString MovieUrl(const QString &videoId) {
    return PlayerOrigin() + QStringLiteral("/v/") + videoId + QStringLiteral("?version=3&rel=0&autoplay=1&loop=1");
}

CPlayerDlg::CPlayerDlg() : DialogWindow(PlayerTemplate()) {}

CPlayerDlg::~CPlayerDlg() = default;

QWidget *CPlayerDlg::CreateCustomControl(const ControlTemplate &c) {
    if (c.id != kMovieControlId) return nullptr;
    QFile f(QStringLiteral(":/player_init.bin"));
    MovieSettings settings;
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    // A block that does not decode leaves the control without its initial properties.
    if (!LoadMovieSettings(f.readAll(), kMovieControlId, settings).isEmpty()) return nullptr;
    m_flash = new CShockwaveflash1(settings, this);
    return m_flash;
}

bool CPlayerDlg::OnInitDialog() {
    setWindowIcon(QIcon(QStringLiteral(":/icons/zembrin.svg")));
    return true;
}

void CPlayerDlg::PlayVideo(QString videoId) {
    if (m_flash) m_flash->LoadMovie(0, MovieUrl(videoId));
}

void CPlayerDlg::resizeEvent(QResizeEvent *e) {
    DialogWindow::resizeEvent(e);
    if (!m_flash) return;
    // Whatever the kind of size change, the control covers the whole client area.
    m_flash->setGeometry(rect());
}

void CPlayerDlg::closeEvent(QCloseEvent *e) { e->ignore(); }

void CPlayerDlg::reject() {}
