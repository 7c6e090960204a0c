/*
 * Shows what is wrong with yt-dlp, runs the set-up command on request and lets the user choose a
 * browser for signed-in viewing. start() creates the process, its output goes to the progress box,
 * and finished() reports the outcome and frees it. m_process is non-null from start() until
 * finished(), which keeps two runs from overlapping. cancel() merely signals; the clearing up is
 * still done by finished().
 */
#include "app/ResolverSetupDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <csignal>
#include <unistd.h>

#include "res/ProgramIds.h"
#include "res/SignInBrowser.h"

ResolverSetupDialog::ResolverSetupDialog(const ResolverProblem &problem, QStringList command, QWidget *parent)
    : QDialog(parent), m_command(std::move(command)) {
    setWindowTitle(Title());
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    // Writes into m_message, so the label has to exist before this call.
    SetProblem(problem);
    m_message->setWordWrap(true);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("state"));
    m_progress = new QPlainTextEdit(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setReadOnly(true);
    m_progress->setMinimumSize(520, 160);
    // The launcher's own words stand in the progress box before any run, where the set-up output
    // will follow them.
    if (!problem.Detail().isEmpty()) m_progress->appendPlainText(problem.Detail());
    m_setUp = new QPushButton(QStringLiteral("用意する(&S)"), this);
    m_setUp->setObjectName(QStringLiteral("setUp"));
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Enabled by start() and disabled again by finished(), so it is live just while a run lasts.
    m_cancel->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("閉じる"), this);
    m_close->setObjectName(QStringLiteral("close"));
    // Signed-in viewing: yt-dlp reads the chosen browser's session itself; Zembrin keeps the
    // browser's name only.
    m_signIn = new QComboBox(this);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setAccessibleName(QStringLiteral("ログイン情報"));
    fillSignIn();
    auto *signInRow = new QFormLayout;
    signInRow->addRow(QStringLiteral("ログイン情報(&L):"), m_signIn);
    auto *signInNote = new QLabel(QStringLiteral("年齢確認やメンバー限定の動画、ロボットでないことの確認を求められた動画は、"
                                                 "ブラウザでログインしていれば見られることがあります。"
                                                 "選んだブラウザのログイン情報は yt-dlp が直接使い、"
                                                 "Zembrin は読むことも保存することもしません。"),
                                  this);
    signInNote->setWordWrap(true);
    // activated comes from the user's choice, not from setCurrentIndex(), so filling the list
    // never writes the setting back.
    connect(m_signIn, &QComboBox::activated, this,
            [this](int index) { SetSignInBrowser(m_signIn->itemData(index).toString()); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_setUp);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_progress);
    layout->addWidget(m_state);
    layout->addLayout(signInRow);
    layout->addWidget(signInNote);
    layout->addLayout(buttons);
    m_setUp->setDefault(true);
    connect(m_setUp, &QPushButton::clicked, this, &ResolverSetupDialog::start);
    connect(m_cancel, &QPushButton::clicked, this, &ResolverSetupDialog::cancel);
    connect(m_close, &QPushButton::clicked, this, &ResolverSetupDialog::reject);
}

ResolverSetupDialog::~ResolverSetupDialog() {
    cancel();
    // Gives the signalled set-up up to 5 seconds to end before the window's child objects, the
    // process among them, are destroyed.
    if (m_process) m_process->waitForFinished(5000);
}

void ResolverSetupDialog::fillSignIn() {
    m_signIn->addItem(QStringLiteral("なし"), QString());
    QStringList names = FoundSignInBrowsers();
    // A kept browser stays on offer even when its folder has gone, so the setting shows as it is.
    const QString kept = SignInBrowser();
    if (!kept.isEmpty() && !names.contains(kept)) names << kept;
    // Items follow the order of SignInBrowsers(), not the order in which they were found.
    for (const auto &b : SignInBrowsers())
        if (names.contains(b.name)) m_signIn->addItem(b.label, b.name);
    // findData() gives -1 for a name that is not listed; qMax turns that into 0, the "なし" entry.
    m_signIn->setCurrentIndex(qMax(0, m_signIn->findData(kept)));
}

// Replaces the message alone; a new problem's detail is not added to the progress box.
void ResolverSetupDialog::SetProblem(const ResolverProblem &problem) {
    // Opened from the menu with nothing wrong: what the window can still do.
    m_message->setText(problem.kind() == ResolverProblem::Kind::None
                           ? QStringLiteral("動画の情報を取り出すツール yt-dlp の設定です。"
                                            "Zembrin 専用の最新の yt-dlp を用意することもできます"
                                            "（Python Package Index から数十 MB をダウンロードします）。")
                           : problem.Message());
}

void ResolverSetupDialog::FocusSignIn() {
    m_signIn->setFocus(Qt::OtherFocusReason);
}

QString ResolverSetupDialog::Title() { return ProgramName() + QStringLiteral(": yt-dlp の準備"); }

void ResolverSetupDialog::start() {
    // Does nothing while a run is under way or when there is no command, so first() below has an
    // element to take.
    if (m_process || m_command.isEmpty()) return;
    // Reset here, or a run after a cancelled one would be reported as cancelled too.
    m_cancelled = false;
    m_process = new QProcess(this);
    // Errors share one channel with normal output, so the reason for a failure appears in the box
    // as well.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own, so a cancel stops pip and everything the set-up started.
    m_process->setChildProcessModifier([] { setpgid(0, 0); });
    connect(m_process, &QProcess::readyRead, this, [this] {
        // Takes whole lines only; an unfinished last line stays buffered until finished() reads
        // the rest.
        while (m_process->canReadLine())
            m_progress->appendPlainText(QString::fromUtf8(m_process->readLine()).trimmed());
    });
    connect(m_process, &QProcess::finished, this, &ResolverSetupDialog::finished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // QProcess sends no finished signal when the program cannot start, so finished() is called
        // by hand with CrashExit, which leads to the failure text. The other errors are ignored
        // here, as a crash brings its own finished signal.
        if (e != QProcess::FailedToStart) return;
        m_progress->appendPlainText(m_command.first() + QStringLiteral(": ") + m_process->errorString());
        finished(-1, QProcess::CrashExit);
    });
    m_setUp->setEnabled(false);
    m_cancel->setEnabled(true);
    m_state->setText(QStringLiteral("ダウンロードしています…"));
    m_process->start(m_command.first(), m_command.mid(1));
}

void ResolverSetupDialog::cancel() {
    if (!m_process || m_process->state() == QProcess::NotRunning) return;
    m_cancelled = true;
    // A negative number addresses the whole process group: pid 4321 becomes kill(-4321). The check
    // for pid > 0 matters because kill(0) would signal Zembrin's own group.
    if (const qint64 pid = m_process->processId(); pid > 0) ::kill(-pid_t(pid), SIGTERM);
}

void ResolverSetupDialog::finished(int exitCode, QProcess::ExitStatus status) {
    // Acts once per run, as m_process is cleared below.
    if (!m_process) return;
    const QByteArray rest = m_process->readAll();
    if (!rest.isEmpty()) m_progress->appendPlainText(QString::fromUtf8(rest).trimmed());
    // Runs inside a signal of this very process, so deletion has to wait for the event loop.
    m_process->deleteLater();
    m_process = nullptr;
    m_cancel->setEnabled(false);
    // Tested before the exit status, because a set-up ended by SIGTERM would otherwise read as a
    // failure.
    if (m_cancelled) {
        m_state->setText(QStringLiteral("中止しました。これまでの状態のままです。"));
        m_setUp->setEnabled(true);
    } else if (status == QProcess::NormalExit && exitCode == 0) {
        // The set-up button stays disabled after success, while the other two outcomes enable it
        // for another try.
        m_state->setText(QStringLiteral("用意ができました。次に %1 を起動したときから使われます。").arg(ProgramName()));
    } else {
        m_state->setText(QStringLiteral("用意できませんでした。理由は上の表示にあります。"));
        m_setUp->setEnabled(true);
    }
}

// Closing the window also stops a running set-up; Esc comes through here as the close button does.
void ResolverSetupDialog::reject() {
    cancel();
    QDialog::reject();
}
