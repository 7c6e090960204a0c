#pragma once
// For tests that need an answer of the local service to come late, at a moment they choose.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

// A relay on 127.0.0.1 in front of the local service that holds back the answers to the
// requests held() picks (by the request's first bytes) until released, then sends them at the
// next turn of the event loop; everything else passes at once. Its own address in a request
// becomes the service's (which answers only requests to itself).
class HoldingRelay : public QObject {
public:
    HoldingRelay(quint16 servicePort, std::function<bool(const QByteArray &request)> held)
        : m_servicePort(servicePort), m_pick(std::move(held)) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) relay(client);
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Answers to the picked requests come and wait.
    int held() const {
        int n = 0;
        for (const Pair &p : m_pairs) n += p.picked && !p.heldBack->isEmpty();
        return n;
    }
    void release() {
        m_holding = false;
        QTimer::singleShot(0, this, [this] {
            for (Pair &p : m_pairs) {
                if (!p.client) continue;
                if (!p.heldBack->isEmpty()) p.client->write(*p.heldBack);
                p.heldBack->clear();
                if (p.serviceClosed) p.client->disconnectFromHost();
            }
        });
    }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        bool picked = false;
        bool serviceClosed = false;  // the service has ended the connection; held bytes go first
        std::shared_ptr<QByteArray> heldBack = std::make_shared<QByteArray>();
    };
    void relay(QTcpSocket *client) {
        auto *service = new QTcpSocket(client);
        service->connectToHost(QHostAddress::LocalHost, m_servicePort);
        const qsizetype index = m_pairs.size();
        m_pairs.append(Pair{client});
        const QByteArray ours = QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()).toLatin1();
        const QByteArray theirs = QStringLiteral("127.0.0.1:%1").arg(m_servicePort).toLatin1();
        connect(client, &QTcpSocket::readyRead, service, [this, client, service, index, ours, theirs] {
            QByteArray bytes = client->readAll();
            if (m_pick(bytes)) m_pairs[index].picked = true;
            service->write(bytes.replace(ours, theirs));
        });
        connect(service, &QTcpSocket::readyRead, client, [this, client, service, index] {
            const QByteArray bytes = service->readAll();
            if (m_pairs[index].picked && m_holding) m_pairs[index].heldBack->append(bytes);
            else client->write(bytes);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(service, &QTcpSocket::disconnected, client, [this, client, index] {
            if (m_pairs[index].heldBack->isEmpty()) client->disconnectFromHost();
            else m_pairs[index].serviceClosed = true;
        });
    }
    QTcpServer m_server;
    quint16 m_servicePort;
    std::function<bool(const QByteArray &)> m_pick;
    bool m_holding = true;
    QList<Pair> m_pairs;
};
