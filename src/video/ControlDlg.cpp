#include "video/ControlDlg.h"

#include <QDebug>
#include <QPushButton>

#include "platform/AppContext.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/WaitCursor.h"
#include "res/Templates.h"
#include "video/TitleLookup.h"
#include "video/VideoId.h"
#include "res/Resource.h"

namespace {
const QString kSettingsFile = QStringLiteral("Zembrin.ini");
const QString kSection = QStringLiteral("SYSTEM");
const QString kKey = QStringLiteral("VIDEOID");
constexpr int kValueLimit = 260;
}  // namespace

CControlDlg::CControlDlg() : DialogWindow(ControlPanelTemplate()) {}

bool CControlDlg::OnInitDialog() {
    LoadSettings();
    UpdateData(false);

    m_playerDlg.Create(nullptr);
    m_playerDlg.show();

    m_historyDlg.m_pControl = this;
    m_historyDlg.Create(nullptr);
    m_historyDlg.hide();

    connect(Item<QPushButton>(IDC_LOAD), &QPushButton::clicked, this, &CControlDlg::OnLoad);
    connect(Item<QPushButton>(IDC_HISTORY), &QPushButton::clicked, this, &CControlDlg::OnHistory);
    return true;
}

void CControlDlg::DoDataExchange(bool save) { DDX_Text(save, IDC_VIDEOID, m_strInput); }

void CControlDlg::LoadSettings() {
    m_strInput = GetPrivateProfileString(kSection, kKey, m_strInput, kValueLimit,
                                         AppFilePath(kSettingsFile));
    m_strCurrentId = m_strInput;
}

void CControlDlg::SaveSettings() {
    const QString path = AppFilePathForSave(kSettingsFile);
    QString error;
    if (!WritePrivateProfileString(kSection, kKey, m_strCurrentId, path, &error))
        qWarning().noquote() << "Cannot save the settings to" << path << "-" << error;
}

void CControlDlg::OnLoad() {
    UpdateData(true);
    const QString id = ExtractVideoId(m_strInput);
    if (id.isEmpty()) {
        MessageBoxOk(QStringLiteral("VideoID / URLの形式に誤りがあります。"), window());
        return;
    }
    QString text;
    int result;
    {
        WaitCursor wait;
        result = FetchVideoInfo(id, &text);
    }
    if (result != 0) {
        // Cut short because the program is closing: nobody is left to answer a box.
        if (LookupAbortRequested()) return;
        MessageBoxOk(QStringLiteral("Vidoeデータが取得できません。"), window());
        return;
    }
    const QString title = ExtractTitle(text);
    m_playerDlg.PlayVideo(id);
    m_historyDlg.AddHistoryItem(HistoryItem{id, title});
    m_strInput = id;
    m_strCurrentId = id;
    UpdateData(false);
}

void CControlDlg::OnHistory() { m_historyDlg.show(); }

void CControlDlg::PlayFromHistory(HistoryItem item) {
    m_playerDlg.PlayVideo(item.VideoID);
    m_strInput = item.VideoID;
    m_strCurrentId = item.VideoID;
    UpdateData(false);
}

int CControlDlg::LookupTitle(const QString &videoId, QString *title) {
    QString text;
    int result;
    {
        WaitCursor wait;
        result = FetchVideoInfo(videoId, &text);
    }
    if (result == 0) *title = ExtractTitle(text);
    return result;
}

bool CControlDlg::DestroyWindow() {
    m_historyDlg.DestroyWindow();
    m_playerDlg.DestroyWindow();
    SaveSettings();
    return DialogWindow::DestroyWindow();
}
