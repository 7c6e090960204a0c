#pragma once
// The process-wide record of where the program lives and whether debug mode is on.
#include <QString>

struct AppContext {
    QString CurrentDir;  // the program directory, no trailing separator
    int DebugMode = 0;   // 1 when started with the debug switch
};

// Creates the record on first use.
AppContext &GetAppContext();
// Deletes the record; the next GetAppContext starts afresh.
void DeleteAppContext();
// CurrentDir joined with a file name.
QString AppFilePath(const QString &fileName);
// The same, for a save: makes CurrentDir first when it is missing (an installed copy's folder
// in the user's config folder is made on its first save).
QString AppFilePathForSave(const QString &fileName);
