#pragma once
// Why live videos cannot be fetched, as the launcher tells the program at start-up
// (ZEMBRIN_RESOLVER_PROBLEM: "missing", "broken" or "stale:<version>"), or as a Load finds it
// ("outdated"), and what the offer to
// set up Zembrin's own resolver says about it.
#include <QString>
#include <QStringList>

class ResolverProblem {
public:
    // Outdated: a Load found the resolver unable to read the live service (too old, or no
    // JavaScript runtime), whatever its version.
    // SignIn: a Load met a check that a signed-in session may pass (the setting can mend it).
    enum class Kind { None, Missing, Broken, Stale, Outdated, SignIn };

    // From the launcher's value; anything else it is taken as a resolver that does not start.
    static ResolverProblem FromText(const QString &text, const QString &detail = {});
    static ResolverProblem FromEnvironment();

    Kind kind() const { return m_kind; }
    // What is wrong, in Japanese, for the window.
    QString Message() const;
    // The command that sets up Zembrin's own resolver: program and arguments.
    static QStringList SetUpCommand(const QString &launcher);
    // The launcher's own words on why the bridge did not start, when it gave them.
    QString Detail() const { return m_detail; }

private:
    Kind m_kind = Kind::None;
    QString m_version;
    QString m_detail;
};
