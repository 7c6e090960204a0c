#include "res/Templates.h"

using K = ControlKind;

const DialogTemplate &AboutTemplate() {
    static const DialogTemplate t{
        100, QStringLiteral("バージョン情報 Zembrin"), QRect(0, 0, 179, 79),
        QStringLiteral("MS UI Gothic"), 9, 0x80C800C0, 0,
        {
            {-1, K::Icon, QString(), QRect(14, 14, 20, 20), 0x50000003},
            {1004, K::Label, QStringLiteral("Zembrin, Version 1.0"), QRect(42, 14, 126, 8), 0x50020080},
            {-1, K::Label, QStringLiteral("Copyright (C) 2026 Kestwick"),
             QRect(42, 26, 114, 8), 0x50020000},
            {1, K::DefPushButton, QStringLiteral("OK"), QRect(120, 60, 50, 14), 0x50030001},
            {1002, K::SysLink, QStringLiteral("<a>Kestwick Web Page</a>"), QRect(42, 36, 132, 14), 0x50010000},
        }};
    return t;
}

const DialogTemplate &MainTemplate() {
    static const DialogTemplate t{
        102, QStringLiteral("Zembrin"), QRect(0, 0, 143, 61), QStringLiteral("MS UI Gothic"), 9,
        0x90CA00C0, ws::ExAppWindow,
        {
            {1002, K::SysLink, QStringLiteral("<a>Powered By Kestwick</a>"), QRect(60, 0, 78, 12), 0x50010000},
        }};
    return t;
}

const DialogTemplate &ControlPanelTemplate() {
    static const DialogTemplate t{
        129, QString(), QRect(5, 15, 155, 36), QStringLiteral("MS Shell Dlg"), 8,
        ws::Child | ws::Control | ws::SetFont | ws::FixedSys, ws::ExClientEdge,
        {
            {1000, K::Edit, QString(), QRect(30, 6, 90, 14), ws::Child | ws::Visible | ws::Border | ws::TabStop | 0x80},
            {-1, K::Label, QStringLiteral("VideoID"), QRect(4, 8, 26, 8), ws::Child | ws::Visible | ws::Group},
            {1001, K::PushButton, QStringLiteral("Load"), QRect(120, 6, 30, 14), ws::Child | ws::Visible | ws::TabStop},
            {1007, K::PushButton, QStringLiteral("再生履歴"), QRect(114, 22, 37, 14), ws::Child | ws::Visible | ws::TabStop},
        }};
    return t;
}

const DialogTemplate &PlayerTemplate() {
    static const DialogTemplate t{
        130, QStringLiteral("Player"), QRect(0, 0, 199, 114), QStringLiteral("MS Shell Dlg"), 8,
        ws::Popup | ws::Caption | ws::SysMenu | ws::ThickFrame | ws::MinimizeBox | ws::MaximizeBox |
            ws::SetFont | ws::FixedSys,
        0,
        {
            {1003, K::Custom, QStringLiteral("{D27CDB6E-AE6D-11CF-96B8-444553540000}"), QRect(0, 0, 200, 114),
             ws::Child | ws::Visible | ws::TabStop},
        }};
    return t;
}

const DialogTemplate &HistoryTemplate() {
    static const DialogTemplate t{
        132, QStringLiteral("再生履歴"), QRect(0, 0, 316, 183), QStringLiteral("MS Shell Dlg"), 8,
        ws::Popup | ws::Caption | ws::SysMenu | ws::ModalFrame | ws::SetFont | ws::FixedSys, 0,
        {
            {1009, K::PushButton, QStringLiteral("再生"), QRect(6, 6, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {1008, K::PushButton, QStringLiteral("タイトル取得"), QRect(66, 6, 50, 14), ws::Child | ws::TabStop},
            {1010, K::PushButton, QStringLiteral("削除"), QRect(258, 6, 50, 14), ws::Child | ws::Visible | ws::TabStop},
            {1006, K::ListView, QString(), QRect(6, 24, 300, 156),
             ws::Child | ws::Visible | ws::TabStop | ws::Border},
        }};
    return t;
}

QString AboutMenuText() { return QStringLiteral("バージョン情報 Zembrin(&A)..."); }
