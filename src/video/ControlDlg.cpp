#include "video/ControlDlg.h"

#include <QPushButton>

#include "platform/AppContext.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/WaitCursor.h"
#include "res/Templates.h"
#include "video/TitleLookup.h"
#include "video/VideoId.h"

namespace {
const QString kSettingsFile = QStringLiteral("Zembrin.ini");
const QString kSection = QStringLiteral("SYSTEM");
const QString kKey = QStringLiteral("VIDEOID");
constexpr int kValueLimit = 260;
}  // namespace

CControlDlg::CControlDlg() : TemplateDialog(ControlPanelTemplate()) {}

bool CControlDlg::OnInitDialog() {
    LoadSettings();
    UpdateData(false);

    m_playerDlg.Create(nullptr);
    m_playerDlg.show();

    m_historyDlg.m_pControl = this;
    m_historyDlg.Create(nullptr);
    m_historyDlg.hide();

    connect(Item<QPushButton>(1001), &QPushButton::clicked, this, &CControlDlg::OnLoad);
    connect(Item<QPushButton>(1007), &QPushButton::clicked, this, &CControlDlg::OnHistory);
    return true;
}

void CControlDlg::DoDataExchange(bool save) { DDX_Text(save, 1000, m_strInput); }

void CControlDlg::LoadSettings() {
    m_strInput = GetPrivateProfileString(kSection, kKey, m_strInput, kValueLimit,
                                         AppFilePath(kSettingsFile));
    m_strCurrentId = m_strInput;
}

void CControlDlg::SaveSettings() {
    WritePrivateProfileString(kSection, kKey, m_strCurrentId, AppFilePath(kSettingsFile));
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
    return TemplateDialog::DestroyWindow();
}
