#pragma once
// The process-wide record of where the program lives and whether debug mode is on.
#include <QString>

struct AppContext {
    QString CurrentDir;  // the program directory, no trailing separator
    int DebugMode = 0;   // 1 when started with the debug switch
    bool Installed = false;  // CurrentDir is the user's config folder, made on the first save
};

// Creates the record on first use.
AppContext &GetAppContext();
// Deletes the record; the next GetAppContext starts afresh.
void DeleteAppContext();
// CurrentDir joined with a file name.
QString AppFilePath(const QString &fileName);
// The same, for a save: an installed copy makes CurrentDir first when it is missing. (A
// portable folder is never made: if it is gone, the save fails and says so.)
QString AppFilePathForSave(const QString &fileName);
