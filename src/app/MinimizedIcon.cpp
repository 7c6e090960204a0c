/*
 * Centres an icon, odd gaps rounded up: 100 and 33 give 34.
 */
#include "app/MinimizedIcon.h"

QPoint MinimizedIconPosition(const QSize &client, const QSize &icon) {
    return QPoint((client.width() - icon.width() + 1) / 2, (client.height() - icon.height() + 1) / 2);
}
