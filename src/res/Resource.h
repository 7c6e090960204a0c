#pragma once
// Resource numbers: the window layouts, the code and the tests name every window and control
// through these, so a wrong number fails to compile instead of failing at run time.

// Window layouts.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_ZEMBRIN_DIALOG = 102;
constexpr int IDD_CONTROL = 129;
constexpr int IDD_PLAYER = 130;
constexpr int IDD_HISTORY = 132;
constexpr int IDD_SEARCH = 133;
constexpr int IDD_QUEUE = 134;
constexpr int IDD_KEPT = 135;

// Icon and strings.
constexpr int IDR_MAINFRAME = 128;
constexpr int IDS_ABOUTBOX = 101;

// Controls. IDOK is the About box's OK button; IDC_LINK is the maker's-page link in both the
// main window and the About box.
constexpr int IDOK = 1;
constexpr int IDC_VIDEOID = 1000;
constexpr int IDC_LOAD = 1001;
constexpr int IDC_LINK = 1002;
constexpr int IDC_MOVIE = 1003;
constexpr int IDC_VERSION = 1004;
constexpr int IDC_HISTORYLIST = 1006;
constexpr int IDC_HISTORY = 1007;
constexpr int IDC_GETTITLES = 1008;
constexpr int IDC_PLAY = 1009;
constexpr int IDC_DELETE = 1010;

// The search window.
constexpr int IDCANCEL = 2;
constexpr int IDC_SEARCHWORDS = 1011;
constexpr int IDC_SEARCH = 1012;
constexpr int IDC_RESULTLIST = 1013;
constexpr int IDC_PLAYFOUND = 1014;
constexpr int IDC_SEARCHSTATUS = 1015;

// The queue window.
constexpr int IDC_QUEUELIST = 1016;
constexpr int IDC_QUEUEPLAY = 1017;
constexpr int IDC_QUEUEDELETE = 1018;
constexpr int IDC_QUEUEUP = 1019;
constexpr int IDC_QUEUEDOWN = 1020;
constexpr int IDC_QUEUECLEAR = 1021;
constexpr int IDC_QUEUESTATUS = 1022;

// The kept videos' window (保存したビデオ).
constexpr int IDC_KEPTLIST = 1180;
constexpr int IDC_KEPTPLAY = 1181;
constexpr int IDC_KEPTDELETE = 1182;
constexpr int IDC_KEPTSPACE = 1183;
// Keeping a video: 保存 in the history window and in the search window.
constexpr int IDC_KEEPENTRY = 1160;
constexpr int IDC_KEEPFOUND = 1161;
