#pragma once
// One Zembrin per user session: the first to start owns a name on the session bus; a later
// start hands its command-line target to it and ends. Without a session bus every start runs
// on its own.
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
    Q_OBJECT
    // moc takes only a literal here; app.test_programids holds it to BusName() (res/ProgramIds.h).
    Q_CLASSINFO("D-Bus Interface", "com.kestwick.Zembrin")
public:
    explicit SingleInstance(QObject *parent = nullptr);

    // True when a running Zembrin took target (possibly empty) and came to the front: this
    // process has nothing more to do.
    static bool HandOver(const QString &target);
    // Takes the name; false when there is no bus or another process holds it.
    bool Claim();

public slots:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void Activate(const QString &target);

signals:
    void activated(const QString &target);
};
