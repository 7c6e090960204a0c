/*
 * Describes the program's windows as data: each layout function returns a table with the window's
 * number, caption, rectangle, font, styles and controls. A window class hands its table to
 * DialogWindow, as CControlDlg does with ControlPanelTemplate(), and then finds its controls by
 * the numbers in Resource.h. Each table is a function-local static, built on the first call and
 * shared by reference with later callers. The short functions at the end give menu captions.
 */
#include "res/ProgramIds.h"
#include "res/Resource.h"
#include "res/Templates.h"

using K = ControlKind;

// The caption and the version line are put together from ProgramName() when the table is first
// built. Every QRect here is x, y, width, height, so the OK button runs from 120 to 170 in a
// window 179 wide. Controls numbered -1 are fixed decoration: they share that number, so it cannot
// single one out.
const DialogTemplate &AboutTemplate() {
    static const DialogTemplate t{
        IDD_ABOUTBOX, QStringLiteral("バージョン情報 ") + ProgramName(), QRect(0, 0, 179, 79),
        QStringLiteral("MS UI Gothic"), 9, 0x80C800C0, 0,
        {
            {-1, K::Icon, QString(), QRect(14, 14, 20, 20), 0x50000003},
            {IDC_VERSION, K::Label, ProgramName() + QStringLiteral(", Version 1.0"), QRect(42, 14, 126, 8), 0x50020080},
            {-1, K::Label, QStringLiteral("Copyright (C) 2026 Kestwick"),
             QRect(42, 26, 114, 8), 0x50020000},
            {IDOK, K::DefPushButton, QStringLiteral("OK"), QRect(120, 60, 50, 14), 0x50030001},
            {IDC_LINK, K::SysLink, QStringLiteral("<a>Kestwick Web Page</a>"), QRect(42, 36, 132, 14), 0x50010000},
        }};
    return t;
}

// Holds the link alone; the ID box and its buttons are in ControlPanelTemplate(), a child window
// with a table of its own.
const DialogTemplate &MainTemplate() {
    static const DialogTemplate t{
        IDD_ZEMBRIN_DIALOG, ProgramName(), QRect(0, 0, 143, 61), QStringLiteral("MS UI Gothic"), 9,
        0x90CA00C0, ws::ExAppWindow,
        {
            {IDC_LINK, K::SysLink, QStringLiteral("<a>Powered By Kestwick</a>"), QRect(60, 0, 78, 12), 0x50010000},
        }};
    return t;
}

// CControlDlg fetches IDC_VIDEOID as a QLineEdit and IDC_LOAD and IDC_HISTORY as QPushButtons, so
// a control's kind here must stay in step with that code. The top row has no gaps: the label ends
// at 4 + 26 = 30 where the box starts, and the box ends at 30 + 90 = 120 where Load starts.
// Widening one means moving the next.
const DialogTemplate &ControlPanelTemplate() {
    static const DialogTemplate t{
        IDD_CONTROL, QString(), QRect(5, 15, 155, 36), QStringLiteral("MS Shell Dlg"), 8,
        ws::Child | ws::Control | ws::SetFont | ws::FixedSys, ws::ExClientEdge,
        {
            {IDC_VIDEOID, K::Edit, QString(), QRect(30, 6, 90, 14), ws::Child | ws::Visible | ws::Border | ws::TabStop | 0x80},
            {-1, K::Label, QStringLiteral("VideoID"), QRect(4, 8, 26, 8), ws::Child | ws::Visible | ws::Group},
            {IDC_LOAD, K::PushButton, QStringLiteral("Load"), QRect(120, 6, 30, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_HISTORY, K::PushButton, QStringLiteral("再生履歴"), QRect(114, 22, 37, 14), ws::Child | ws::Visible | ws::TabStop},
        }};
    return t;
}

// The movie control starts at 0, 0 and is as large as the window's own area (200 by 114 against
// 199 by 114), so no margin is left around the picture. Unlike the list windows, this one has a
// sizing frame and minimize and maximize boxes.
const DialogTemplate &PlayerTemplate() {
    static const DialogTemplate t{
        IDD_PLAYER, QStringLiteral("Player"), QRect(0, 0, 199, 114), QStringLiteral("MS Shell Dlg"), 8,
        ws::Popup | ws::Caption | ws::SysMenu | ws::ThickFrame | ws::MinimizeBox | ws::MaximizeBox |
            ws::SetFont | ws::FixedSys,
        0,
        {
            {IDC_MOVIE, K::Custom, QStringLiteral("{D27CDB6E-AE6D-11CF-96B8-444553540000}"), QRect(0, 0, 200, 114),
             ws::Child | ws::Visible | ws::TabStop},
        }};
    return t;
}

// IDC_GETTITLES is the one control here without ws::Visible, so its layout entry leaves it hidden.
// The Keep button stands after Delete in the table but to its left on screen: it ends at 202 + 50
// = 252, 6 short of Delete at 258.
const DialogTemplate &HistoryTemplate() {
    static const DialogTemplate t{
        IDD_HISTORY, QStringLiteral("再生履歴"), QRect(0, 0, 316, 183), QStringLiteral("MS Shell Dlg"), 8,
        ws::Popup | ws::Caption | ws::SysMenu | ws::ModalFrame | ws::SetFont | ws::FixedSys, 0,
        {
            {IDC_PLAY, K::PushButton, QStringLiteral("再生"), QRect(6, 6, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_GETTITLES, K::PushButton, QStringLiteral("タイトル取得"), QRect(66, 6, 50, 14), ws::Child | ws::TabStop},
            {IDC_DELETE, K::PushButton, QStringLiteral("削除"), QRect(258, 6, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            // Keeping.
            {IDC_KEEPENTRY, K::PushButton, QStringLiteral("保存"), QRect(202, 6, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_HISTORYLIST, K::ListView, QString(), QRect(6, 24, 300, 156),
             ws::Child | ws::Visible | ws::TabStop | ws::Border},
        }};
    return t;
}

// The bottom row is packed from the right: Close spans 256 to 306, in line with the list's right
// edge, Play 200 to 250 and Keep 144 to 194. The status text ends at 6 + 134 = 140, so a wider
// label would run under Keep. Search is the default button, not Play.
const DialogTemplate &SearchTemplate() {
    static const DialogTemplate t{
        IDD_SEARCH, QStringLiteral("検索"), QRect(0, 0, 316, 198), QStringLiteral("MS Shell Dlg"), 8,
        ws::Popup | ws::Caption | ws::SysMenu | ws::ModalFrame | ws::SetFont | ws::FixedSys, 0,
        {
            {-1, K::Label, QStringLiteral("キーワード"), QRect(6, 8, 40, 8), ws::Child | ws::Visible | ws::Group},
            {IDC_SEARCHWORDS, K::Edit, QString(), QRect(48, 6, 200, 14), ws::Child | ws::Visible | ws::Border | ws::TabStop | 0x80},
            {IDC_SEARCH, K::DefPushButton, QStringLiteral("検索"), QRect(256, 6, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_RESULTLIST, K::ListView, QString(), QRect(6, 24, 300, 150),
             ws::Child | ws::Visible | ws::TabStop | ws::Border},
            {IDC_SEARCHSTATUS, K::Label, QString(), QRect(6, 181, 134, 10), ws::Child | ws::Visible},
            {IDC_PLAYFOUND, K::PushButton, QStringLiteral("再生"), QRect(200, 178, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDCANCEL, K::PushButton, QStringLiteral("閉じる"), QRect(256, 178, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            // Keeping.
            {IDC_KEEPFOUND, K::PushButton, QStringLiteral("保存"), QRect(144, 178, 50, 14), ws::Child | ws::Visible | ws::TabStop},
        }};
    return t;
}

// The list ends at 6 + 246 = 252 and the buttons stand in a column from 258. Their tops make
// groups: 6 and 24 for play and delete, 48 and 66 for moving an entry, 90 for clearing. Buttons in
// a group are 18 apart, and the wider steps of 24 separate the groups.
const DialogTemplate &QueueTemplate() {
    static const DialogTemplate t{
        IDD_QUEUE, QStringLiteral("再生リスト"), QRect(0, 0, 316, 198), QStringLiteral("MS Shell Dlg"), 8,
        ws::Popup | ws::Caption | ws::SysMenu | ws::ModalFrame | ws::SetFont | ws::FixedSys, 0,
        {
            {IDC_QUEUELIST, K::ListView, QString(), QRect(6, 6, 246, 168), ws::Child | ws::Visible | ws::TabStop | ws::Border},
            {IDC_QUEUEPLAY, K::PushButton, QStringLiteral("再生"), QRect(258, 6, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_QUEUEDELETE, K::PushButton, QStringLiteral("削除"), QRect(258, 24, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_QUEUEUP, K::PushButton, QStringLiteral("上へ"), QRect(258, 48, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_QUEUEDOWN, K::PushButton, QStringLiteral("下へ"), QRect(258, 66, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_QUEUECLEAR, K::PushButton, QStringLiteral("クリア"), QRect(258, 90, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_QUEUESTATUS, K::Label, QString(), QRect(6, 181, 246, 10), ws::Child | ws::Visible},
            {IDCANCEL, K::PushButton, QStringLiteral("閉じる"), QRect(258, 178, 50, 14), ws::Child | ws::Visible | ws::TabStop},
        }};
    return t;
}

// The list, the bottom label and Close have the same rectangles as in QueueTemplate(), so the two
// windows look alike; a change to one layout does not carry over to the other.
const DialogTemplate &KeptTemplate() {
    static const DialogTemplate t{
        IDD_KEPT, QStringLiteral("保存したビデオ"), QRect(0, 0, 316, 198), QStringLiteral("MS Shell Dlg"), 8,
        ws::Popup | ws::Caption | ws::SysMenu | ws::ModalFrame | ws::SetFont | ws::FixedSys, 0,
        {
            {IDC_KEPTLIST, K::ListView, QString(), QRect(6, 6, 246, 168), ws::Child | ws::Visible | ws::TabStop | ws::Border},
            {IDC_KEPTPLAY, K::PushButton, QStringLiteral("再生"), QRect(258, 6, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_KEPTDELETE, K::PushButton, QStringLiteral("削除"), QRect(258, 24, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {IDC_KEPTSPACE, K::Label, QString(), QRect(6, 181, 246, 10), ws::Child | ws::Visible},
            {IDCANCEL, K::PushButton, QStringLiteral("閉じる"), QRect(258, 178, 50, 14), ws::Child | ws::Visible | ws::TabStop},
        }};
    return t;
}

// The letter after & is the item's access key. The five captions use S, L, K, Y and A, so a new
// one in the same menu needs another letter.
QString SearchMenuText() { return QStringLiteral("検索(&S)…"); }

QString QueueMenuText() { return QStringLiteral("再生リスト(&L)…"); }

QString KeptMenuText() { return QStringLiteral("保存したビデオ(&K)…"); }

QString ResolverMenuText() { return QStringLiteral("yt-dlp の設定(&Y)…"); }

// Ends in three full stops where the other captions use the single character …, which matters to
// code that compares the text.
QString AboutMenuText() { return QStringLiteral("バージョン情報 Zembrin(&A)..."); }
