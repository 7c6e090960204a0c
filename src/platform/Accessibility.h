#pragma once
// What a screen reader learns about the windows built from layouts: application windows are
// frames, owned ones dialogs, a child panel is a panel, a link is a link.
#include <QAccessible>

class QWidget;

// Installs the interfaces once per process; DialogWindow calls it.
void InstallLayoutAccessibility();
// Marks a label built from a link control, so it is spoken and activated as a link.
void MarkAsLink(QWidget *label);
