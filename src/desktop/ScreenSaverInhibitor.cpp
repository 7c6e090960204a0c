/*
 * Turns the engine's playing state into one hold on the desktop's idle handling. Engine signals
 * lead to update(), which acts only when the wanted state differs from m_holding and then calls
 * take() or release(). The answer to take() comes later and brings a cookie or a portal request,
 * depending on the service asked; release() hands that back. m_holding is set when the hold is
 * asked for, not when it is granted.
 */
#include "desktop/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "player/MovieEngine.h"
#include "res/ProgramIds.h"

namespace {
const QString kSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
constexpr quint32 kPortalIdle = 8;  // inhibit the session going idle
const QString kReason = QStringLiteral("Playing a video");

// A failed query yields the default reply value, false, and so counts as absent.
bool onBus(const QDBusConnection &bus, const QString &name) {
    return bus.interface() && bus.interface()->isServiceRegistered(name).value();
}
}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(MovieEngine &engine, QObject *parent) : QObject(parent), m_engine(engine) {
    connect(&engine, &MovieEngine::stateChanged, this, &ScreenSaverInhibitor::update);
    connect(&engine, &MovieEngine::pictureChanged, this, &ScreenSaverInhibitor::update);
    connect(&engine, &MovieEngine::movieFailed, this, &ScreenSaverInhibitor::update);
    // The engine may be playing already, with no signal to come.
    update();
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() { release(true); }

bool ScreenSaverInhibitor::ShouldInhibit(const MovieEngine &engine) {
    return engine.Playing();
}

void ScreenSaverInhibitor::update() {
    const bool want = ShouldInhibit(m_engine);
    if (want == m_holding) return;
    if (want) take();
    else release(false);
}

void ScreenSaverInhibitor::take() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Set before the answer, so further engine signals meanwhile do not ask a second time.
    m_holding = true;
    m_releaseOnAnswer = false;
    QDBusMessage call;
    // The portal is used only when it is there and the screen saver service is not; with neither
    // registered the screen saver call is made.
    const bool portal = !onBus(bus, kSaver) && onBus(bus, kPortal);
    if (portal) {
        call = QDBusMessage::createMethodCall(kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
                                              QStringLiteral("Inhibit"));
        call << QString() << kPortalIdle << QVariantMap{{QStringLiteral("reason"), kReason}};
    } else {
        call = QDBusMessage::createMethodCall(kSaver, kSaverPath, kSaver, QStringLiteral("Inhibit"));
        call << ProgramName() << kReason;
    }
    // Asynchronous: a slow desktop must not hold the Player.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The watcher is a child of this object, so no answer is handled after it is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, portal](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError()) return;
        const QDBusMessage reply = w->reply();
        if (reply.arguments().isEmpty()) return;
        if (portal) m_portalRequest = reply.arguments().first().value<QDBusObjectPath>();
        else {
            m_cookie = reply.arguments().first().toUInt();
            m_haveCookie = true;
        }
        if (m_releaseOnAnswer) {
            m_releaseOnAnswer = false;
            // release() returns at once unless m_holding is set, and the earlier release cleared
            // it.
            m_holding = true;
            release(false);
        }
    });
}

void ScreenSaverInhibitor::release(bool wait) {
    if (!m_holding) return;
    m_holding = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call;
    // The flag decides, not the number, so a cookie of 0 is given back like any other.
    if (m_haveCookie) {
        call = QDBusMessage::createMethodCall(kSaver, kSaverPath, kSaver, QStringLiteral("UnInhibit"));
        call << m_cookie;
        m_haveCookie = false;
    } else if (!m_portalRequest.path().isEmpty()) {
        call = QDBusMessage::createMethodCall(kPortal, m_portalRequest.path(),
                                              QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"));
        m_portalRequest = QDBusObjectPath();
    } else {
        // The hold is still on its way: give it back when it arrives.
        m_releaseOnAnswer = !wait;
        return;
    }
    // At destruction no event loop may follow, so the call blocks, for at most 5 seconds.
    if (wait) bus.call(call, QDBus::Block, 5000);
    else bus.asyncCall(call);
}
