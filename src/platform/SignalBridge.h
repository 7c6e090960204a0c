#pragma once
// Turns Unix signals into a Qt signal on the thread that owns the bridge. The handler
// only write()s the signal number into a pipe; a QSocketNotifier reads it in the event loop.
#include <QObject>
#include <initializer_list>

class QSocketNotifier;

class SignalBridge : public QObject {
    Q_OBJECT
public:
    // Catches the given signals from now on. Only one bridge may exist at a time.
    explicit SignalBridge(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~SignalBridge() override;
    bool IsActive() const { return m_notifier != nullptr; }

signals:
    void signalled(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
    QList<int> m_signals;
};
