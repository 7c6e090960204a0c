#include "app/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/MakerPage.h"
#include "app/VersionText.h"
#include "res/Templates.h"

CAboutDlg::CAboutDlg() : TemplateDialog(AboutTemplate()) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(bool save) { DDX_Text(save, 1004, m_strVersion); }

bool CAboutDlg::OnInitDialog() {
    TemplateDialog::OnInitDialog();

    m_strVersion = VersionLine(GetVersionText());
    UpdateData(false);

    if (auto *ok = Item<QPushButton>(1))
        connect(ok, &QPushButton::clicked, this, &CAboutDlg::accept);
    if (auto *link = Item<QLabel>(1002))
        connect(link, &QLabel::linkActivated, this, [] { OpenMakerPage(); });
    return true;
}

void CAboutDlg::accept() {
    UpdateData(true);
    TemplateDialog::accept();
}
