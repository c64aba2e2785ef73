// Finding the socket a driver opened inside the process: exactly one new
// connected stream socket is taken, anything else gives none; a descriptor
// closed and reused for another file is no longer taken for it. Through
// psqlODBC the socket found is the session's own; the SQLite ODBC driver opens none.
#include "platform/test_DbSupport.h"

#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/SessionSocket.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket listening on a loopback port, made before the snapshot: connecting
// to it adds only the client's descriptor as long as nothing is accepted.
class Listener {
public:
    Listener() : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_socket.get(), 8), 0);
        EXPECT_EQ(::getsockname(m_socket.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
    }
    int port() const { return m_port; }

private:
    Descriptor m_socket;
    int m_port = 0;
};

using Sockets = std::vector<std::unique_ptr<Descriptor>>;

int connectedTo(const Listener& listener, Sockets& kept) {
    kept.push_back(std::make_unique<Descriptor>(::socket(AF_INET, SOCK_STREAM, 0)));
    const sockaddr_in address = loopback(listener.port());
    EXPECT_EQ(::connect(kept.back()->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return kept.back()->get();
}

int unconnected(int type, Sockets& kept) {
    kept.push_back(std::make_unique<Descriptor>(::socket(AF_INET, type, 0)));
    return kept.back()->get();
}

struct Opening {
    const char* name;
    //! Opens sockets after the snapshot, to the listener whose port the
    //! driver is told or to another; returns the one expected to be found, or -1.
    std::function<int(const Listener& named, const Listener& other, Sockets&)> open;
    //! Whether the search is told the named listener's port.
    bool portNamed = false;
};

class SessionSocketOpening : public ::testing::TestWithParam<Opening> {};

int localPort(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    EXPECT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    return address.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port) : -1;
}

int peerPort(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    EXPECT_EQ(::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    return address.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port) : -1;
}

} // namespace

TEST_P(SessionSocketOpening, FindsExactlyOneNewConnectedStreamSocket) {
    const Listener named;
    const Listener other;
    Sockets kept;
    const SessionSocket::Snapshot before = SessionSocket::processSockets();
    const int expected = GetParam().open(named, other, kept);
    EXPECT_EQ(SessionSocket::openedSince(before, GetParam().portNamed ? named.port() : 0).descriptor(),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionSocketOpening,
    ::testing::Values(Opening{"Nothing", [](const Listener&, const Listener&, Sockets&) { return -1; }},
                      Opening{"OneConnection", [](const Listener& named, const Listener&,
                                                  Sockets& kept) { return connectedTo(named, kept); }},
                      Opening{"OneConnectionAmongOtherSockets",
                              [](const Listener& named, const Listener&, Sockets& kept) {
                                  unconnected(SOCK_STREAM, kept);
                                  unconnected(SOCK_DGRAM, kept);
                                  const int found = connectedTo(named, kept);
                                  unconnected(SOCK_STREAM, kept);
                                  return found;
                              }},
                      Opening{"OnlyUnconnectedSockets",
                              [](const Listener&, const Listener&, Sockets& kept) {
                                  unconnected(SOCK_STREAM, kept);
                                  unconnected(SOCK_DGRAM, kept);
                                  return -1;
                              }},
                      Opening{"TwoConnections",
                              [](const Listener& named, const Listener& other, Sockets& kept) {
                                  connectedTo(named, kept);
                                  connectedTo(other, kept);
                                  return -1;
                              }},
                      Opening{"TwoConnectionsOneToTheNamedPort",
                              [](const Listener& named, const Listener& other, Sockets& kept) {
                                  connectedTo(other, kept);
                                  const int found = connectedTo(named, kept);
                                  connectedTo(other, kept);
                                  return found;
                              },
                              true},
                      Opening{"TwoConnectionsBothToTheNamedPort",
                              [](const Listener& named, const Listener&, Sockets& kept) {
                                  connectedTo(named, kept);
                                  connectedTo(named, kept);
                                  return -1;
                              },
                              true},
                      Opening{"OneConnectionElsewhereThanTheNamedPort",
                              [](const Listener&, const Listener& other, Sockets& kept) {
                                  return connectedTo(other, kept);
                              },
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

// The driver may close its socket and the number name another file later:
// the socket found is then no longer given out, so nothing shuts down or
// polls a file that is not the session's.
TEST(SessionSocket, ADescriptorReusedForAnotherSocketIsNoLongerGivenOut) {
    const Listener listener;
    Sockets kept;
    const SessionSocket::Snapshot before = SessionSocket::processSockets();
    const int socket = connectedTo(listener, kept);
    const SessionSocket found = SessionSocket::openedSince(before);
    ASSERT_EQ(found.descriptor(), socket);

    const Descriptor other(::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(::dup2(other.get(), socket), socket);
    EXPECT_EQ(found.descriptor(), -1);
    ::close(socket);
    EXPECT_EQ(found.descriptor(), -1);

    SessionSocket forgotten = SessionSocket::openedSince({});
    forgotten.forget();
    EXPECT_EQ(forgotten.descriptor(), -1);
}

// The socket psqlODBC opens is the session's: its peer is the server's port,
// and the server sees its local port as the session's client port. The SQLite
// ODBC driver reads a file and opens none.
TEST(SessionSocket, PsqlOdbcOpensTheSessionsSocketAndSqliteOdbcNone) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    ScratchSqliteFile file;
    {
        const SessionSocket::Snapshot before = SessionSocket::processSockets();
        DbConnection connection;
        connection.setConnectionString(
            psqlOdbcConnectionString(database, "public", database.server().user, database.server().password));
        connection.Open();
        const SessionSocket found = SessionSocket::openedSince(before);
        const int socket = found.descriptor();
        ASSERT_GE(socket, 0);
        EXPECT_EQ(peerPort(socket), database.server().port);
        DbRecordset session("select client_port from pg_stat_activity where pid = pg_backend_pid()",
                            connection);
        ASSERT_FALSE(session.Eof());
        EXPECT_EQ(session.Field(0).toInt(), localPort(socket));
        connection.Close();
        EXPECT_EQ(found.descriptor(), -1);
    }
    {
        const SessionSocket::Snapshot before = SessionSocket::processSockets();
        DbConnection connection;
        connection.setConnectionString(file.odbcConnectionString());
        connection.Open();
        EXPECT_EQ(SessionSocket::openedSince(before).descriptor(), -1);
    }
}

// What the discovery adds to an open: two listings of the process's sockets.
TEST(SessionSocket, DiscoveryCostsLittleNextToAnOpen) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    const QString connectionString =
        psqlOdbcConnectionString(database, "public", database.server().user, database.server().password);
    constexpr int opens = 20;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < opens; ++i) {
        DbConnection connection;
        connection.setConnectionString(connectionString);
        connection.Open();
    }
    const double openMicroseconds = double(timer.nsecsElapsed()) / 1000.0 / opens;

    // A process with few sockets, and one holding a hundred more.
    Sockets kept;
    for (const int extra : {0, 100}) {
        while (kept.size() < size_t(extra))
            unconnected(SOCK_STREAM, kept);
        constexpr int discoveries = 1000;
        const qsizetype sockets = SessionSocket::processSockets().size();
        timer.restart();
        for (int i = 0; i < discoveries; ++i)
            SessionSocket::openedSince(SessionSocket::processSockets());
        const double discoveryMicroseconds = double(timer.nsecsElapsed()) / 1000.0 / discoveries;
        std::cout << "[ MEASURED ] socket discovery " << discoveryMicroseconds << " us per open (" << sockets
                  << " sockets in the process); a psqlODBC open with its session set-up " << openMicroseconds
                  << " us\n";
        // A wide margin: both are timed on a machine that may be busy.
        EXPECT_LT(discoveryMicroseconds, openMicroseconds / 4);
    }
}
