// The socket a database session talks through, where the driver does not hand
// it out: an ODBC driver opens its socket inside the process without telling
// anyone, so it is found by comparing the process's sockets before and after
// the driver connects. Knowing it, the adapter can tell without a round trip
// that the server has sent nothing, and the statement watchdog can shut it down.
#pragma once

#include <QHash>
#include <QtGlobal>

namespace limsbridge {

//! True when the socket has nothing to read: no data, no end of stream, no
//! error or hang-up pending. False for a negative descriptor or a failed poll.
bool SocketIsQuiet(int socket);

class SessionSocket {
public:
    //! The socket descriptors of this process, each with the inode the kernel
    //! names its socket by.
    using Snapshot = QHash<int, quint64>;
    static Snapshot processSockets();

    //! The one connected stream socket (TCP or Unix domain) this process holds
    //! now and did not hold in before; none unless there is exactly one. When
    //! other threads connected meanwhile (a relay in the process connects
    //! onwards as it accepts), the one whose peer has the port the driver was
    //! told (a peerPort above zero) is the driver's, where only one has it.
    static SessionSocket openedSince(const Snapshot& before, int peerPort = 0);

    //! No socket.
    SessionSocket() = default;

    //! The descriptor while it still names the socket that was found; -1 when
    //! none was found, after forget(), or once the driver has closed it (its
    //! number may since name another file, which is then left alone).
    int descriptor() const;
    void forget() { *this = SessionSocket(); }

private:
    SessionSocket(int descriptor, quint64 inode) : m_descriptor(descriptor), m_inode(inode) {}

    int m_descriptor = -1;
    quint64 m_inode = 0;
};

} // namespace limsbridge
