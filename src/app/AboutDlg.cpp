/*
 * Shows the About box and its version line. OnInitDialog fills m_strVersion and UpdateData(false)
 * carries it to the control through DoDataExchange; accept() runs the exchange the other way
 * before closing.
 */
#include "app/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/MakerPage.h"
#include "app/VersionText.h"
#include "res/Resource.h"
#include "res/Templates.h"

CAboutDlg::CAboutDlg(QWidget *pParent) : DialogWindow(AboutTemplate(), pParent) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(bool save) { DDX_Text(save, IDC_VERSION, m_strVersion); }

bool CAboutDlg::OnInitDialog() {
    DialogWindow::OnInitDialog();

    // Must come before UpdateData(false), which would otherwise show an empty line.
    m_strVersion = VersionLine(GetVersionText());
    UpdateData(false);

    if (auto *ok = Item<QPushButton>(IDOK))
        connect(ok, &QPushButton::clicked, this, &CAboutDlg::accept);
    if (auto *link = Item<QLabel>(IDC_LINK))
        connect(link, &QLabel::linkActivated, this, [] { OpenMakerPage(); });
    return true;
}

void CAboutDlg::accept() {
    UpdateData(true);
    DialogWindow::accept();
}
