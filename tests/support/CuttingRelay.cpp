/*
 * Relays TCP on loopback between each accepted client and its own new connection to one server, on
 * one background thread that copies bytes both ways as poll reports them readable. The caller's
 * thread talks to that thread only through atomics and a wake pipe: cut() is consumed by the first
 * client that shows any activity, which is then reset unread, while freeze() marks the pairs open
 * at that moment so they are no longer polled. The destructor sets the stop flag, wakes the poll
 * and joins before it closes the descriptors the thread uses.
 */
#include "support/CuttingRelay.h"

#include "support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace limsbridge::testing {

namespace {

// A client's socket and the socket to the server it is relayed to.
struct Pair {
    int client = -1;
    int server = -1;
    // A frozen pair stays open but is left out of the poll for good.
    bool frozen = false;
};

void closeWithReset(int socket) {
    // A zero linger time makes close() send a reset instead of an orderly end.
    const linger abrupt{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    ::close(socket);
}

// inet_pton here accepts only a dotted IPv4 address, which is why the constructor turns
// "localhost" into 127.0.0.1. Any failure closes the socket and gives -1.
int connectTo(const QString& host, int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    if (socket < 0 || ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1 ||
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (socket >= 0)
            ::close(socket);
        return -1;
    }
    return socket;
}

// Moves what is readable on from to to; false when from has ended or failed.
bool pass(int from, int to) {
    char buffer[16384];
    // One recv per readiness, of at most 16 KiB; anything further is picked up on the next poll.
    const ssize_t received = ::recv(from, buffer, sizeof buffer, 0);
    // 0 means the peer has closed, a negative value an error; both end the pair.
    if (received <= 0)
        return false;
    // send may take only part of the buffer, so it loops until all is written. MSG_NOSIGNAL turns
    // a closed peer into an error instead of a SIGPIPE.
    for (ssize_t sent = 0; sent < received;) {
        const ssize_t written = ::send(to, buffer + sent, size_t(received - sent), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        sent += written;
    }
    return true;
}

} // namespace

CuttingRelay::CuttingRelay(const QString& serverHost, int serverPort)
    : m_serverHost(serverHost == "localhost" ? QStringLiteral("127.0.0.1") : serverHost),
      m_serverPort(serverPort) {
    int wake[2];
    // If the pipe or the listener fails, port() stays 0 and no thread is started.
    if (::pipe(wake) != 0)
        return;
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    int port = 0;
    m_listener = ListenOnLoopback(8, port);
    if (m_listener < 0)
        return;
    m_port = port;
    // The thread starts last, after every field it reads has been set.
    m_thread = std::thread([this] { run(); });
}

CuttingRelay::~CuttingRelay() {
    // The wake byte ends the 100 ms poll early. The join comes before the descriptors are closed,
    // because run() still uses them until it returns.
    m_stop = true;
    if (m_wakeWrite >= 0)
        (void)!::write(m_wakeWrite, "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int descriptor : {m_listener, m_wakeRead, m_wakeWrite})
        if (descriptor >= 0)
            ::close(descriptor);
}

void CuttingRelay::freeze() {
    m_freeze = true;
    if (m_wakeWrite >= 0)
        (void)!::write(m_wakeWrite, "f", 1);
    // Waits until run() has cleared the flag, which it does only after marking the pairs. The
    // joinable check keeps this from waiting forever when no thread was started.
    while (m_freeze && m_thread.joinable())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CuttingRelay::run() {
    std::vector<Pair> pairs;
    while (!m_stop) {
        // Only pairs that exist at this moment are frozen; later connections are relayed as usual.
        if (m_freeze) {
            for (Pair& pair : pairs)
                pair.frozen = true;
            m_freeze = false;
        }
        // A frozen pair is not watched: what arrives on it stays unread.
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        for (const Pair& pair : pairs) {
            // poll ignores a negative descriptor, so a frozen pair keeps its two slots at 2 + 2i
            // and the indexes below stay aligned.
            watched.push_back({pair.frozen ? -1 : pair.client, POLLIN, 0});
            watched.push_back({pair.frozen ? -1 : pair.server, POLLIN, 0});
        }
        // A timeout or an error just loops, so m_stop is checked at least every 100 ms.
        if (::poll(watched.data(), nfds_t(watched.size()), 100) <= 0)
            continue;
        // Draining the pipe keeps it from staying readable and waking every poll.
        if (watched[1].revents & POLLIN) {
            char drained[16];
            (void)!::read(m_wakeRead, drained, sizeof drained);
        }
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const Pair pair = pairs[i];
            const short fromClient = watched[2 + 2 * i].revents;
            const short fromServer = watched[3 + 2 * i].revents;
            bool open = true;
            // exchange(false) consumes the cut, so only one client is reset. Any event on the
            // client counts, including a hang-up, and its bytes are never read.
            if (fromClient && m_cut.exchange(false)) {
                m_hasCut = true;
                open = false;
            } else {
                if (fromClient)
                    open = pass(pair.client, pair.server);
                if (open && fromServer)
                    open = pass(pair.server, pair.client);
            }
            if (open) {
                kept.push_back(pair);
            } else {
                closeWithReset(pair.client);
                ::close(pair.server);
            }
        }
        // New connections are accepted only after the existing pairs are handled, because watched
        // holds slots only for the pairs from before this poll.
        if (watched[0].revents & POLLIN) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client >= 0)
                ++m_accepted;
            // If the server cannot be reached, the client is closed at once and not kept.
            const int server = client >= 0 ? connectTo(m_serverHost, m_serverPort) : -1;
            if (server >= 0)
                kept.push_back({client, server});
            else if (client >= 0)
                ::close(client);
        }
        pairs.swap(kept);
    }
    // On stop, the remaining pairs are closed in the orderly way, without a reset.
    for (const Pair& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}

} // namespace limsbridge::testing
