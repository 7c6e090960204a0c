/*
 * Answers the desktop's questions about the program itself, none of which depend on playback, and
 * keeps the DesktopHost for the two commands.
 */
#pragma once
// org.mpris.MediaPlayer2: who we are, and Raise.
#include <QDBusAbstractAdaptor>
#include <QStringList>

#include "res/ProgramIds.h"

class DesktopHost;

class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    // object is the parent whose registration exports this adaptor, so Mpris::Start creates the
    // adaptor before it calls registerObject.
    MprisRoot(QObject *object, DesktopHost &host);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return true; }
    QString Identity() const { return ProgramName(); }
    QString DesktopEntry() const { return DesktopId(); }
    // Tells clients which URLs to offer to OpenUri; the empty MIME list below claims no file
    // types.
    QStringList SupportedUriSchemes() const { return {QStringLiteral("http"), QStringLiteral("https")}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    void Quit();

private:
    DesktopHost &m_host;
};
