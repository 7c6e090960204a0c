#pragma once
// キューに追加 (add to the queue) on a list of videos, the same in every window that offers it:
// an entry of the list's right-click menu (and the Menu key's) and a key, Insert, while the list
// has the focus. The window connects the action's triggered to what it adds.
class QAction;
class QAbstractItemView;

QAction *AddToQueueAction(QAbstractItemView *list);
