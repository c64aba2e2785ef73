#include "support/cloud/ConnectProxy.h"

#include "support/TestApplication.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

namespace limsbridge::testing {

namespace {

// One client connection: the CONNECT request, then bytes both ways.
void tunnel(QTcpSocket* client, const std::function<void(const QByteArray&)>& record) {
    // Shared by the readyRead handler's calls: the head gathered so far, and the upstream socket
    // once one exists.
    auto request = std::make_shared<QByteArray>();
    auto upstream = std::make_shared<QTcpSocket*>(nullptr);
    QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    QObject::connect(client, &QTcpSocket::readyRead, client, [client, request, upstream, record] {
        // Once the tunnel exists, client bytes are relayed as they are.
        if (*upstream) {
            (*upstream)->write(client->readAll());
            return;
        }
        *request += client->readAll();
        // Nothing happens until the whole head has arrived; a partial head waits for the next
        // readyRead.
        const qsizetype end = request->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The target is the second word of the first line; for "CONNECT api-eu.cloud.test:4433
        // HTTP/1.1" it is "api-eu.cloud.test:4433".
        const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
        const QByteArray target = words.value(1);
        record(target);
        // Bytes the client sent right after the head belong to the tunnel and are held until the
        // upstream is connected.
        const QByteArray early = request->mid(end + 4);
        // The upstream socket is a child of the client, so it is deleted along with the client on
        // disconnect.
        auto* server = new QTcpSocket(client);
        *upstream = server;
        QObject::connect(server, &QTcpSocket::connected, client, [client, server, early] {
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            if (!early.isEmpty())
                server->write(early);
        });
        QObject::connect(server, &QTcpSocket::readyRead, client,
                         [client, server] { client->write(server->readAll()); });
        // Passes on what the server still had buffered before closing the client side too.
        QObject::connect(server, &QTcpSocket::disconnected, client, [client, server] {
            client->write(server->readAll());
            client->disconnectFromHost();
        });
        QObject::connect(server, &QTcpSocket::errorOccurred, client,
                         [client](QAbstractSocket::SocketError error) {
                             // A server that closed after its answer is no failure of the tunnel.
                             if (error != QAbstractSocket::RemoteHostClosedError)
                                 client->abort();
                         });
        // Only the port is taken from the target; the host is always 127.0.0.1.
        server->connectToHost(QHostAddress::LocalHost,
                              quint16(target.mid(target.lastIndexOf(':') + 1).toUInt()));
    });
}

} // namespace

ConnectProxy::ConnectProxy() {
    application();
    QSemaphore ready;
    // The server lives on the thread's stack, so it and its child sockets go when the loop ends.
    m_thread.reset(QThread::create([this, &ready] {
        QTcpServer server;
        const bool listening = server.listen(QHostAddress::LocalHost, 0);
        m_port = listening ? server.serverPort() : 0;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* client = server.nextPendingConnection())
                tunnel(client, [this](const QByteArray& target) { record(target); });
        });
        // Released only after m_port is set, so port() is final once the constructor returns. When
        // listening failed, the thread ends here with port 0.
        ready.release();
        if (listening)
            QEventLoop().exec();
    }));
    m_thread->start();
    ready.acquire();
}

ConnectProxy::~ConnectProxy() {
    m_thread->quit();
    m_thread->wait();
}

QByteArrayList ConnectProxy::targets() const {
    QMutexLocker lock(&m_mutex);
    return m_targets;
}

void ConnectProxy::record(const QByteArray& target) {
    QMutexLocker lock(&m_mutex);
    m_targets << target;
}

} // namespace limsbridge::testing
