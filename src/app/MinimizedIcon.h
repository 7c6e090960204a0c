#pragma once
// Where the icon of a minimised window is drawn: centred, (client - icon + 1) / 2 on each
// axis, the division truncating toward zero.
#include <QPoint>
#include <QSize>

QPoint MinimizedIconPosition(const QSize &client, const QSize &icon);
