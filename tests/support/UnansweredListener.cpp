#include "support/UnansweredListener.h"

#include "support/LoopbackListener.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace limsbridge::testing {

namespace {

// A client that connects or waits to; -1 when the socket cannot be made.
int startConnect(int port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return descriptor;
}

// True when the client's connect completes within the time.
bool connectsWithin(int descriptor, int milliseconds) {
    pollfd watched{descriptor, POLLOUT, 0};
    if (::poll(&watched, 1, milliseconds) <= 0)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

} // namespace

UnansweredListener::UnansweredListener() {
    // No room for a connection that is not accepted yet beyond the one the
    // kernel always keeps.
    m_listener = ListenOnLoopback(0, m_port);
    if (m_listener < 0) {
        m_failure = QStringLiteral("cannot listen on loopback: ") + qt_error_string(errno);
        m_port = 0;
        return;
    }
    if (!fillQueue())
        m_port = 0;
}

UnansweredListener::~UnansweredListener() {
    for (const int descriptor : m_queued)
        ::close(descriptor);
    if (m_listener >= 0)
        ::close(m_listener);
}

// Connects clients that are never accepted until one is no longer answered;
// that one goes, and the queue stays full for whoever connects next.
bool UnansweredListener::fillQueue() {
    constexpr int kMostClients = 16;
    // Long enough for a loopback connect that is answered, which takes
    // microseconds; one that is not answered waits a second for its retry.
    constexpr int kAnswerMs = 300;
    for (int i = 0; i < kMostClients; ++i) {
        const int client = startConnect(m_port);
        if (client < 0)
            break;
        if (!connectsWithin(client, kAnswerMs)) {
            ::close(client);
            return true;
        }
        m_queued.push_back(client);
    }
    m_failure = QStringLiteral("the listener's queue could not be filled");
    return false;
}

bool UnansweredListener::connectWaiting() const {
    constexpr const char* kSynSent = "02";
    const QString remote = QStringLiteral(":%1").arg(m_port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "sl local_address rem_address st ...", addresses as hex "address:port".
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && QString::fromLatin1(fields[2]).endsWith(remote) && fields[3] == kSynSent)
                return true;
        }
    }
    return false;
}

} // namespace limsbridge::testing
