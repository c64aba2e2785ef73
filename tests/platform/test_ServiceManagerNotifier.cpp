// The notifications to the service manager: one datagram each, to a socket
// named by a path or by an abstract name; nothing at all without a socket;
// and a socket that is gone or full never holds the sender up.
#include "platform/ServiceManagerNotifier.h"

#include "support/NotifySocket.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

TEST(ServiceManagerNotifier, EachNotificationIsOneDatagramToTheSocketTheVariableNames) {
    const struct {
        const char* name;
        NotifySocket::Kind kind;
    } rows[] = {{"socket path", NotifySocket::Kind::Path}, {"abstract name", NotifySocket::Kind::Abstract}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NotifySocket socket(row.kind);
        ASSERT_TRUE(socket.isValid());
        NotifySocketVariable variable(socket.name());
        const ServiceManagerNotifier notifier;
        ASSERT_TRUE(notifier.Enabled());

        EXPECT_TRUE(notifier.NotifyReady());
        EXPECT_TRUE(notifier.NotifyStatus("Last import 05/15/2024 10:00: 4 values, 0 rejected, 1 unmatched; "
                                          "next 10:30"));
        EXPECT_TRUE(notifier.NotifyStatus("failed: Error :\r\nconnection refused\n\tIs the server running?"));
        EXPECT_TRUE(notifier.NotifyStopping());
        EXPECT_EQ(socket.received(),
                  QList<QByteArray>(
                      {"READY=1",
                       "STATUS=Last import 05/15/2024 10:00: 4 values, 0 rejected, 1 unmatched; next 10:30",
                       "STATUS=failed: Error : connection refused \tIs the server running?", "STOPPING=1"}));
    }
}

TEST(ServiceManagerNotifier, WithoutTheVariableNothingIsSent) {
    NotifySocket socket;
    ASSERT_TRUE(socket.isValid());
    NotifySocketVariable variable{QString()};
    const ServiceManagerNotifier notifier;
    EXPECT_FALSE(notifier.Enabled());
    EXPECT_FALSE(notifier.NotifyReady());
    EXPECT_FALSE(notifier.NotifyStopping());
    // The socket exists, but nobody named it.
    EXPECT_TRUE(socket.received().isEmpty());
}

TEST(ServiceManagerNotifier, ANameNoUnixSocketAddressCanHoldSendsNothing) {
    const struct {
        const char* name;
        QString socketName;
    } rows[] = {
        {"empty", ""},
        {"relative path", "run/systemd/notify"},
        {"another address family", "vsock:2:1234"},
        {"path too long", "/tmp/" + QString(200, 'x')},
        {"abstract name too long", "@" + QString(200, 'x')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ServiceManagerNotifier notifier(row.socketName);
        EXPECT_FALSE(notifier.Enabled());
        EXPECT_FALSE(notifier.NotifyReady());
    }
}

TEST(ServiceManagerNotifier, ASocketThatIsGoneIsIgnored) {
    QString path;
    {
        NotifySocket socket;
        ASSERT_TRUE(socket.isValid());
        path = socket.name();
        const ServiceManagerNotifier notifier(path);
        EXPECT_TRUE(notifier.NotifyReady());
        EXPECT_EQ(socket.received(), QList<QByteArray>({"READY=1"}));
    }
    // The folder went with the socket; a listener that ended leaves the same.
    const ServiceManagerNotifier notifier(path);
    EXPECT_TRUE(notifier.Enabled());
    EXPECT_FALSE(notifier.NotifyReady());
    EXPECT_FALSE(notifier.NotifyStatus("anything"));
}

// A manager that reads nothing fills its socket's queue. A sender that
// waited for room would never return from this loop; this one drops the
// datagram instead and goes on.
TEST(ServiceManagerNotifier, AFullSocketDropsTheDatagramInsteadOfWaiting) {
    NotifySocket socket;
    ASSERT_TRUE(socket.isValid());
    const ServiceManagerNotifier notifier(socket.name());
    int sent = 0;
    while (sent < 100000 && notifier.NotifyStatus("status " + QString::number(sent)))
        ++sent;
    ASSERT_GT(sent, 0);
    ASSERT_LT(sent, 100000) << "the queue never filled";
    EXPECT_FALSE(notifier.NotifyStopping());

    // Once read, the queue takes datagrams again; the dropped one is lost.
    const QList<QByteArray> queued = socket.received();
    ASSERT_EQ(queued.size(), sent);
    EXPECT_EQ(queued.first(), "STATUS=status 0");
    EXPECT_EQ(queued.last(), "STATUS=status " + QByteArray::number(sent - 1));
    EXPECT_TRUE(notifier.NotifyStopping());
    EXPECT_EQ(socket.received(), QList<QByteArray>({"STOPPING=1"}));
}
