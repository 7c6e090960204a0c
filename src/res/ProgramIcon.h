#pragma once
// Icon 128: the program's icon at every size it is drawn in.
#include <QIcon>

QIcon ProgramIcon();
// The sizes it carries, in pixels.
QList<int> ProgramIconSizes();
