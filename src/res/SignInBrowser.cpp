/*
 * Keeps the list of browsers a user may be signed in with, finds which have a profile folder on
 * this machine, and reads or changes the chosen one. The choice lives in two places: the SIGNIN
 * key, and the copy in SignInRequests that request URLs are built from. SignInBrowser() and
 * SetSignInBrowser() both pass the name through IsSignInBrowser() and then update that copy.
 */
#include "res/SignInBrowser.h"

#include <QDir>
#include <QFileInfo>

#include "res/SettingsFile.h"
#include "res/SignInRequests.h"


// A browser added here also needs its folders in FoundSignInBrowsers(), or it is never reported as
// found.
const QList<SignInBrowserName> &SignInBrowsers() {
    static const QList<SignInBrowserName> browsers{
        {QStringLiteral("firefox"), QStringLiteral("Firefox")},
        {QStringLiteral("chromium"), QStringLiteral("Chromium")},
        {QStringLiteral("chrome"), QStringLiteral("Chrome")},
        {QStringLiteral("brave"), QStringLiteral("Brave")},
        {QStringLiteral("edge"), QStringLiteral("Edge")},
        {QStringLiteral("opera"), QStringLiteral("Opera")},
        {QStringLiteral("vivaldi"), QStringLiteral("Vivaldi")},
        {QStringLiteral("whale"), QStringLiteral("Whale")},
    };
    return browsers;
}

// The match is exact and case-sensitive: "firefox" passes, "Firefox" does not.
bool IsSignInBrowser(const QString &name) {
    for (const auto &b : SignInBrowsers())
        if (b.name == name) return true;
    return false;
}

QString SignInBrowserLabel(const QString &name) {
    for (const auto &b : SignInBrowsers())
        if (b.name == name) return b.label;
    return name;
}

QStringList FoundSignInBrowsers(const QString &home, const QString &configHome) {
    const QString config = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    // Where yt-dlp's cookie reader looks on Linux (yt_dlp/cookies.py).
    const auto places = [&](const QString &name) -> QStringList {
        if (name == QLatin1String("firefox"))
            return {config + "/mozilla/firefox", home + "/.mozilla/firefox",
                    home + "/.var/app/org.mozilla.firefox/config/mozilla/firefox",
                    home + "/.var/app/org.mozilla.firefox/.mozilla/firefox",
                    home + "/snap/firefox/common/.mozilla/firefox"};
        if (name == QLatin1String("brave")) return {config + "/BraveSoftware/Brave-Browser"};
        if (name == QLatin1String("chrome")) return {config + "/google-chrome"};
        if (name == QLatin1String("chromium")) return {config + "/chromium"};
        if (name == QLatin1String("edge")) return {config + "/microsoft-edge"};
        if (name == QLatin1String("opera")) return {config + "/opera"};
        if (name == QLatin1String("vivaldi")) return {config + "/vivaldi"};
        if (name == QLatin1String("whale")) return {config + "/naver-whale"};
        return {};
    };
    QStringList found;
    // With both empty, the paths below would start at the root, as "/.config/chromium".
    if (home.isEmpty() && configHome.isEmpty()) return found;
    for (const auto &b : SignInBrowsers()) {
        for (const QString &place : places(b.name)) {
            // Only the folder's presence counts, not whether anyone is signed in there.
            if (QFileInfo(place).isDir()) {
                found << b.name;
                // One folder is enough; going on could list Firefox twice.
                break;
            }
        }
    }
    return found;
}

QStringList FoundSignInBrowsers() {
    return FoundSignInBrowsers(QDir::homePath(), qEnvironmentVariable("XDG_CONFIG_HOME"));
}

QString SignInBrowser() {
    // A hand-edited " Chrome " is read as "chrome".
    QString name = SettingsFile::Program().GetString(SettingsKeys::SignIn).trimmed().toLower();
    if (!IsSignInBrowser(name)) name.clear();
    // Called for an empty name too, so an earlier choice is dropped.
    UseSignInBrowser(name);
    return name;
}

bool SetSignInBrowser(const QString &name) {
    const QString kept = IsSignInBrowser(name) ? name : QString();
    SettingsFile &settings = SettingsFile::Program();
    settings.Set(SettingsKeys::SignIn, kept);
    // Set before saving, so the choice holds for this run even when Save() returns false.
    UseSignInBrowser(kept);
    return settings.Save();
}
