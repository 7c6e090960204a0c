#pragma once
// Answers the message boxes a test provokes: each one that becomes the active modal window
// is recorded (its text) and closed with OK, so no test ever blocks on a box.
#include <QObject>
#include <QStringList>
#include <QTimer>

class MessageBoxCatcher : public QObject {
    Q_OBJECT
public:
    MessageBoxCatcher();
    // Texts of the boxes closed so far, oldest first; clears the record.
    QStringList take();
    // Also records every box's window title, to check the caption.
    QStringList titles() const { return m_titles; }

private:
    QTimer m_timer;
    QStringList m_texts;
    QStringList m_titles;
};
