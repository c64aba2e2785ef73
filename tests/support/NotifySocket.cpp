/*
 * Binds a non-blocking AF_UNIX datagram socket to a file in its own temporary folder or to a
 * random abstract name, and keeps in m_name the NOTIFY_SOCKET form of that address; receive() and
 * received() read the datagrams sent there. NotifySocketVariable sets or removes that variable and
 * restores its earlier state on destruction.
 */
#include "support/NotifySocket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace limsbridge::testing {

NotifySocket::NotifySocket(Kind kind) {
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0)
        return;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    socklen_t length = 0;
    if (kind == Kind::Abstract) {
        const QByteArray name = "limsbridge-test-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        m_name = '@' + QString::fromLatin1(name);
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        // sun_path[0] stays zero from the initialisation; the length counts that byte and the 48
        // name bytes with no terminator, since abstract names are sized, not terminated.
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    } else {
        m_name = m_folder.path() + "/notify";
        const QByteArray path = QFile::encodeName(m_name);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
    }
    // On failure m_socket is -1, so isValid() is false and receive() returns nothing.
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

NotifySocket::~NotifySocket() {
    if (m_socket >= 0)
        ::close(m_socket);
}

std::optional<QByteArray> NotifySocket::receive(int milliseconds) {
    if (m_socket < 0)
        return std::nullopt;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        char buffer[4096];
        // The socket is non-blocking, so an empty queue fails at once and any failure counts as
        // nothing yet; a datagram over 4096 bytes comes back cut short.
        const ssize_t size = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (size >= 0)
            return QByteArray(buffer, qsizetype(size));
        // With 0 ms the first empty read ends the call, which received() relies on to drain the
        // queue without waiting.
        const qint64 left = milliseconds - waited.elapsed();
        if (left <= 0)
            return std::nullopt;
        pollfd readable = {m_socket, POLLIN, 0};
        ::poll(&readable, 1, int(left));
    }
}

QList<QByteArray> NotifySocket::received() {
    QList<QByteArray> datagrams;
    while (const std::optional<QByteArray> datagram = receive(0))
        datagrams << *datagram;
    return datagrams;
}

NotifySocketVariable::NotifySocketVariable(const QString& value)
    : m_before(qgetenv("NOTIFY_SOCKET")), m_wasSet(qEnvironmentVariableIsSet("NOTIFY_SOCKET")) {
    if (value.isNull())
        qunsetenv("NOTIFY_SOCKET");
    else
        qputenv("NOTIFY_SOCKET", value.toUtf8());
}

NotifySocketVariable::~NotifySocketVariable() {
    if (m_wasSet)
        qputenv("NOTIFY_SOCKET", m_before);
    else
        qunsetenv("NOTIFY_SOCKET");
}

} // namespace limsbridge::testing
