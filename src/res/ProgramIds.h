#pragma once
// The program's name and the names the desktop knows it by, typed here only.
#include <QString>

// "Zembrin": the main window's caption, every message box's, the name the desktop shows.
inline QString ProgramName() { return QStringLiteral("Zembrin"); }
// The desktop entry, icons and metainfo are installed under this name (com.kestwick.Zembrin).
inline QString DesktopId() { return QStringLiteral("com.kestwick.Zembrin"); }
// The session-bus name a running Zembrin owns, and the interface a later start calls there.
inline QString BusName() { return DesktopId(); }
// The object a running Zembrin serves on that name; the media-player tracks lie below it.
inline QString BusPath() { return QStringLiteral("/com/kestwick/Zembrin"); }
