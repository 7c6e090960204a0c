/*
 * Polls for the active modal window with a 20 ms timer, which also fires in the nested event loop
 * of a box's exec(), so the box is recorded and closed while its caller still waits.
 */
#include "MessageBoxCatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

MessageBoxCatcher::MessageBoxCatcher() {
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        m_texts << box->text();
        m_titles << box->windowTitle();
        // A box without an OK button is rejected, so it closes too.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok)) ok->click();
        else box->reject();
    });
    m_timer.start();
}

QStringList MessageBoxCatcher::take() {
    QStringList texts = m_texts;
    m_texts.clear();
    return texts;
}
