#pragma once
// The program's files, all in the program folder (AppFilePath). Their names appear here only.
#include <QString>

// The settings: SettingsFile owns it.
inline QString SettingsFileName() { return QStringLiteral("Zembrin.ini"); }
// The play history: CHistoryDlg owns it.
inline QString HistoryFileName() { return QStringLiteral("History.ini"); }
// The queue of a list: CQueueDlg owns it; only this program reads it.
inline QString QueueFileName() { return QStringLiteral("Queue.ini"); }
