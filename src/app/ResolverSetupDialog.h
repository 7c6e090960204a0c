#pragma once
// The window that says why live videos cannot be fetched and offers to set up Zembrin's own
// resolver: it runs the launcher's set-up, shows its progress lines and can cancel it.
#include <QDialog>
#include <QProcess>
#include <QStringList>

#include "app/ResolverProblem.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class ResolverSetupDialog : public QDialog {
    Q_OBJECT
public:
    // command: the set-up's program and arguments.
    ResolverSetupDialog(const ResolverProblem &problem, QStringList command, QWidget *parent = nullptr);
    ~ResolverSetupDialog() override;

    static QString Title();
    // Says why the window is shown now (it is made once and shown again for each reason).
    void SetProblem(const ResolverProblem &problem);
    // The sign-in setting takes the keyboard focus (a reason that it may mend sent the user here).
    void FocusSignIn();

private:
    void start();
    void cancel();
    void finished(int exitCode, QProcess::ExitStatus status);
    void reject() override;
    void fillSignIn();

    QStringList m_command;
    QProcess *m_process = nullptr;
    bool m_cancelled = false;
    QLabel *m_message;
    QLabel *m_state;
    QPlainTextEdit *m_progress;
    QPushButton *m_setUp;
    QPushButton *m_cancel;
    QPushButton *m_close;
    QComboBox *m_signIn;
};
