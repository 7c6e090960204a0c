#pragma once
// Viewing as the user is signed in: the browser whose session yt-dlp reads
// (--cookies-from-browser). Zembrin only names the browser; it never opens its cookies.
#include <QList>
#include <QString>
#include <QStringList>

struct SignInBrowserName {
    QString name;   // as yt-dlp spells it: "firefox", "chrome", ...
    QString label;  // as the user knows it
};

// The browsers yt-dlp reads on Linux, in the order the setting lists them.
const QList<SignInBrowserName> &SignInBrowsers();
bool IsSignInBrowser(const QString &name);
QString SignInBrowserLabel(const QString &name);  // the name itself when it is none of them

// The browsers with a profile folder where yt-dlp looks for it: under configHome
// ($XDG_CONFIG_HOME, else ~/.config) and home.
QStringList FoundSignInBrowsers(const QString &home, const QString &configHome);
QStringList FoundSignInBrowsers();

// The browser kept in Zembrin.ini (SIGNIN), empty for none; a name yt-dlp does not know is none.
// Read on the UI thread; what it read is what requests carry from then on (SignInRequests).
QString SignInBrowser();
// Keeps it in Zembrin.ini and saves; an empty or unknown name is none. Requests carry it at once.
bool SetSignInBrowser(const QString &name);

