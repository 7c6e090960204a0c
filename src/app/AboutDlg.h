#pragma once
// The About box: icon, version line, the maker's notice and a link to the maker's page.
#include "platform/DialogWindow.h"

class CAboutDlg : public DialogWindow {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *pParent = nullptr);
    ~CAboutDlg() override;

    // OK reads the version line back, as the data exchange does, then closes the box.
    void accept() override;

    QString m_strVersion;

protected:
    void DoDataExchange(bool save) override;
    bool OnInitDialog() override;
};
