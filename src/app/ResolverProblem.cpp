/*
 * Turns the launcher's short word for a resolver fault into a kind, the Japanese text for the
 * window, and the command that repairs it. FromText() does the sorting, Message() picks the words
 * by kind, and SetUpCommand() depends on no problem at all.
 */
#include "app/ResolverProblem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

ResolverProblem ResolverProblem::FromText(const QString &text, const QString &detail) {
    ResolverProblem p;
    p.m_detail = detail;
    // Empty text, as from an unset variable, means no problem; the detail is kept even so.
    if (text.isEmpty()) return p;
    if (text == QLatin1String("missing")) {
        p.m_kind = Kind::Missing;
    } else if (text == QLatin1String("outdated")) {
        p.m_kind = Kind::Outdated;
    } else if (text == QLatin1String("signin")) {
        p.m_kind = Kind::SignIn;
    } else if (text.startsWith(QLatin1String("stale:")) && text.size() > 6) {
        p.m_kind = Kind::Stale;
        p.m_version = text.mid(6).left(40);
    } else {
        p.m_kind = Kind::Broken;
    }
    return p;
}

ResolverProblem ResolverProblem::FromEnvironment() {
    return FromText(qEnvironmentVariable("ZEMBRIN_RESOLVER_PROBLEM"), qEnvironmentVariable("ZEMBRIN_RESOLVER_DETAIL"));
}

QString ResolverProblem::Message() const {
    QString what;
    switch (m_kind) {
    case Kind::None: return {};
    case Kind::SignIn:
        // Nothing to set up: the setting below the message is the remedy.
        return QStringLiteral("この動画は、動画サービスにログインしていないと再生できません。"
                              "ブラウザでログインしている場合は、下の「ログイン情報」でそのブラウザを選ぶと、"
                              "次の Load から再生できることがあります。");
    case Kind::Missing:
        what = QStringLiteral("動画の情報を取り出すツール yt-dlp が見つかりません。このままでは動画を再生できません。");
        break;
    case Kind::Broken:
        what = QStringLiteral("動画の情報を取り出すツール yt-dlp が起動しません。このままでは動画を再生できません。");
        break;
    case Kind::Stale:
        what = QStringLiteral("動画の情報を取り出すツール yt-dlp が古いため（バージョン %1）、"
                              "動画を再生できないことがあります。")
                   .arg(m_version);
        break;
    case Kind::Outdated:
        what = QStringLiteral("動画の情報を取り出すツール yt-dlp が古いか、必要な JavaScript 実行環境がないため、"
                              "この動画を再生できませんでした。");
        break;
    }
    // None and SignIn have returned by now; the other kinds end with the offer to download.
    return what + QStringLiteral("\n\nZembrin 専用の最新の yt-dlp を用意しますか？"
                                 "Python Package Index から数十 MB をダウンロードします。"
                                 "再生履歴はこのまま使えます。");
}

// A given launcher wins, then an executable one beside the program. Failing both, the bare name is
// left for the PATH to resolve.
QStringList ResolverProblem::SetUpCommand(const QString &launcher) {
    QString program = launcher;
    if (program.isEmpty()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zembrin-launcher"));
        program = QFileInfo(beside).isExecutable() ? beside : QStringLiteral("zembrin-launcher");
    }
    return {program, QStringLiteral("--update-resolver")};
}
