// The statement watchdog on plain socket pairs: a deadline that passes shuts
// the socket down and wakes a reader blocked on it; a deadline disarmed in
// time leaves the socket alone; deadlines armed later but earlier are kept.
#include "platform/StatementWatchdog.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace limsbridge;
using namespace std::chrono_literals;

namespace {

class SocketPair {
public:
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_ends), 0); }
    ~SocketPair() {
        ::close(m_ends[0]);
        ::close(m_ends[1]);
    }
    int near() const { return m_ends[0]; }
    int far() const { return m_ends[1]; }
    //! True when a byte sent from the far end arrives at the near end.
    bool stillCarries() const {
        char byte = 'x';
        return ::send(far(), &byte, 1, MSG_NOSIGNAL) == 1 && ::recv(near(), &byte, 1, 0) == 1 && byte == 'x';
    }

private:
    int m_ends[2] = {-1, -1};
};

// Blocks in recv on the near end as libpq blocks waiting for an answer; the
// milliseconds until it returns (end of stream once the socket is shut down).
qint64 blockedReadMilliseconds(const SocketPair& pair) {
    QElapsedTimer timer;
    timer.start();
    char byte = 0;
    EXPECT_EQ(::recv(pair.near(), &byte, 1, 0), 0);
    return timer.elapsed();
}

} // namespace

TEST(StatementWatchdog, PassedDeadlineShutsTheSocketDownAndWakesTheBlockedReader) {
    StatementWatchdog watchdog;
    SocketPair pair;
    StatementWatch watch(&watchdog, pair.near(), 300ms);
    EXPECT_TRUE(watch.armed());
    const qint64 waited = blockedReadMilliseconds(pair);
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 2000);
    EXPECT_TRUE(watch.finish());
    EXPECT_TRUE(watch.finish());
    EXPECT_FALSE(watch.armed());
}

TEST(StatementWatchdog, DisarmedInTimeLeavesTheSocketAlone) {
    StatementWatchdog watchdog;
    SocketPair pair;
    {
        StatementWatch watch(&watchdog, pair.near(), 200ms);
        EXPECT_TRUE(pair.stillCarries());
        EXPECT_FALSE(watch.finish());
    }
    {
        // The destructor disarms too.
        StatementWatch watch(&watchdog, pair.near(), 200ms);
    }
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(pair.stillCarries());
}

TEST(StatementWatchdog, NothingIsArmedWithoutSocketOrLimit) {
    StatementWatchdog watchdog;
    SocketPair pair;
    struct Case {
        const char* name;
        int socket;
        std::chrono::milliseconds limit;
    };
    const Case cases[] = {
        {"NoSocket", -1, 100ms}, {"ZeroLimit", pair.near(), 0ms}, {"NegativeLimit", pair.near(), -5ms}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        StatementWatch watch(&watchdog, row.socket, row.limit);
        EXPECT_FALSE(watch.armed());
        std::this_thread::sleep_for(150ms);
        EXPECT_FALSE(watch.finish());
        EXPECT_TRUE(pair.stillCarries());
    }
    {
        // No thread could shut the socket down: nothing to wait for.
        SCOPED_TRACE("NoWatchdog");
        StatementWatch watch(nullptr, pair.near(), 100ms);
        EXPECT_FALSE(watch.armed());
        EXPECT_FALSE(watch.finish());
        EXPECT_TRUE(pair.stillCarries());
    }
}

// The thread sleeps until the earliest deadline it knows; one armed later
// with a nearer deadline must wake it, and each socket meets its own deadline.
TEST(StatementWatchdog, LaterButEarlierDeadlineIsMetAndOthersKeepTheirs) {
    StatementWatchdog watchdog;
    SocketPair slow;
    SocketPair fast;
    SocketPair spared;
    StatementWatch slowWatch(&watchdog, slow.near(), 1500ms);
    StatementWatch sparedWatch(&watchdog, spared.near(), 1500ms);
    StatementWatch fastWatch(&watchdog, fast.near(), 200ms);
    const qint64 fastWaited = blockedReadMilliseconds(fast);
    EXPECT_LT(fastWaited, 1000);
    EXPECT_TRUE(fastWatch.finish());
    EXPECT_FALSE(sparedWatch.finish());
    EXPECT_TRUE(slow.stillCarries());
    const qint64 slowWaited = blockedReadMilliseconds(slow);
    EXPECT_GE(fastWaited + slowWaited, 1400);
    EXPECT_TRUE(slowWatch.finish());
    EXPECT_TRUE(spared.stillCarries());
}
