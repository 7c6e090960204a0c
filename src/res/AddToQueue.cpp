#include "res/AddToQueue.h"

#include <QAbstractItemView>
#include <QAction>

QAction *AddToQueueAction(QAbstractItemView *list) {
    auto *action = new QAction(QStringLiteral("キューに追加(&Q)"), list);
    action->setShortcut(Qt::Key_Insert);
    // The list's own key: Insert typed elsewhere in the window stays that control's.
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
    list->addAction(action);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
}
