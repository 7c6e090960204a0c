#pragma once
// A server on 127.0.0.1 that takes connections and never sends a byte: nothing on the line
// wakes a waiting client, so only its own time-out or abort check can end a request.
// The kernel completes each connection from the listen backlog; nobody reads or answers.
#include <QString>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class SilentFeed {
public:
    SilentFeed() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 64) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~SilentFeed() {
        if (m_fd >= 0) ::close(m_fd);
    }
    SilentFeed(const SilentFeed &) = delete;
    SilentFeed &operator=(const SilentFeed &) = delete;

    bool ok() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Points the program's feed (and movie) origin at this server.
    void useAsOrigins() const {
        qputenv("ZEMBRIN_FEED_ORIGIN", origin().toUtf8());
        qputenv("ZEMBRIN_PLAYER_ORIGIN", origin().toUtf8());
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};
