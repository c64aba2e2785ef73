/*
 * Tracks the socket a library opened for a session. processSockets maps each socket descriptor in
 * /proc/self/fd to its inode; openedSince compares a later map with an earlier one to pick out the
 * single new connected stream socket. descriptor() returns the number only while the same inode is
 * still behind it, so a descriptor that was closed and reused gives -1. SocketIsQuiet polls a
 * socket without waiting.
 */
#include "platform/SessionSocket.h"

#include <QList>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace limsbridge {

namespace {

// The inode of the socket behind the descriptor; 0 when it names no socket.
quint64 socketInode(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode))
        return 0;
    return quint64(status.st_ino);
}

// The port of the peer of a connected stream socket: 0 for a Unix domain
// socket, -1 when the descriptor is no connected stream socket.
int connectedStreamPeerPort(int descriptor) {
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return -1;
    sockaddr_storage peer{};
    length = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return -1;
    switch (peer.ss_family) {
    case AF_INET:
        return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
    case AF_INET6:
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
    case AF_UNIX:
        return 0;
    default:
        return -1;
    }
}

} // namespace

bool SocketIsQuiet(int socket) {
    if (socket < 0)
        return false;
    // With a timeout of zero the poll never blocks. A readable socket, a hangup or an error makes
    // it return nonzero, and the answer is then false.
    pollfd watched{socket, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&watched, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready == 0;
}

SessionSocket::Snapshot SessionSocket::processSockets() {
    Snapshot sockets;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return sockets;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        // Skips names that are not plain numbers, such as "." and "..", and the descriptor the
        // listing itself holds open.
        if (end == entry->d_name || *end != '\0' || descriptor == ::dirfd(folder))
            continue;
        if (const quint64 inode = socketInode(int(descriptor)))
            sockets.insert(int(descriptor), inode);
    }
    ::closedir(folder);
    return sockets;
}

SessionSocket SessionSocket::openedSince(const Snapshot& before, int peerPort) {
    QList<SessionSocket> opened;
    QList<SessionSocket> toPeerPort;
    const Snapshot now = processSockets();
    for (auto socket = now.cbegin(); socket != now.cend(); ++socket) {
        // Only a descriptor with the same inode as before is skipped; a number reused for a
        // different socket counts as newly opened.
        if (before.value(socket.key()) == socket.value())
            continue;
        const int port = connectedStreamPeerPort(socket.key());
        if (port < 0)
            continue;
        opened.append(SessionSocket(socket.key(), socket.value()));
        if (peerPort > 0 && port == peerPort)
            toPeerPort.append(opened.last());
    }
    // Example: if one new socket goes to port 5432 and another to port 443, then peerPort 5432
    // picks the first. With no match or with two matches, the result is an empty SessionSocket.
    if (opened.size() == 1)
        return opened.first();
    return toPeerPort.size() == 1 ? toPeerPort.first() : SessionSocket();
}

int SessionSocket::descriptor() const {
    if (m_descriptor < 0 || socketInode(m_descriptor) != m_inode)
        return -1;
    return m_descriptor;
}

} // namespace limsbridge
