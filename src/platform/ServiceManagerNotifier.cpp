#include "platform/ServiceManagerNotifier.h"

#include <QFile>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace limsbridge {

namespace {

// The bytes of sun_path for a socket name; empty for a name no AF_UNIX
// address can hold (relative, too long, or another kind of address).
QByteArray socketAddress(const QString& socketName) {
    if (socketName.isEmpty())
        return QByteArray();
    QByteArray address;
    if (socketName.startsWith(QLatin1Char('@'))) {
        // An abstract name: a NUL, then the name without the '@'; not NUL-terminated.
        address = QByteArray(1, '\0') + socketName.mid(1).toUtf8();
    } else if (socketName.startsWith(QLatin1Char('/'))) {
        address = QFile::encodeName(socketName);
    } else {
        return QByteArray();
    }
    if (address.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return QByteArray();
    return address;
}

} // namespace

ServiceManagerNotifier::ServiceManagerNotifier()
    : ServiceManagerNotifier(qEnvironmentVariable("NOTIFY_SOCKET")) {}

ServiceManagerNotifier::ServiceManagerNotifier(const QString& socketName)
    : m_address(socketAddress(socketName)) {}

bool ServiceManagerNotifier::Notify(const QByteArray& assignments) const {
    if (m_address.isEmpty() || assignments.isEmpty())
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, m_address.constData(), size_t(m_address.size()));
    // A path is given with its terminating NUL; an abstract name is exactly as long as it is.
    const bool abstractName = m_address.startsWith('\0');
    const socklen_t length =
        socklen_t(offsetof(sockaddr_un, sun_path) + size_t(m_address.size()) + (abstractName ? 0 : 1));
    const ssize_t sent = ::sendto(socket, assignments.constData(), size_t(assignments.size()), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), length);
    ::close(socket);
    return sent == ssize_t(assignments.size());
}

bool ServiceManagerNotifier::NotifyReady() const {
    return Notify(QByteArrayLiteral("READY=1"));
}

bool ServiceManagerNotifier::NotifyStatus(const QString& text) const {
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return Notify("STATUS=" + line.toUtf8());
}

bool ServiceManagerNotifier::NotifyStopping() const {
    return Notify(QByteArrayLiteral("STOPPING=1"));
}

} // namespace limsbridge
