// Tells the service manager (systemd) how the service is doing, through the
// datagram socket it names in NOTIFY_SOCKET: "READY=1" once the service has
// started, "STATUS=..." for the line `systemctl status` shows, "STOPPING=1"
// when it ends. Without the variable (started by hand, or by a unit that
// expects no notifications) nothing is sent. Sending never waits: a datagram
// the socket cannot take at once, or a socket that is gone, is dropped, since
// nothing the service does may depend on the manager listening.
#pragma once

#include <QByteArray>
#include <QString>

namespace limsbridge {

class ServiceManagerNotifier {
public:
    //! Reads NOTIFY_SOCKET once: an absolute path, or an abstract name starting with '@'.
    ServiceManagerNotifier();
    //! Sends to the socket named by `socketName` instead (empty: nowhere).
    explicit ServiceManagerNotifier(const QString& socketName);

    //! True when there is a socket to send to.
    bool Enabled() const { return !m_address.isEmpty(); }

    //! Sends the assignments ("KEY=value", one a line) as one datagram. False
    //! when nothing was sent: no socket, or one that did not take it at once.
    bool Notify(const QByteArray& assignments) const;

    //! "READY=1": the service is up.
    bool NotifyReady() const;
    //! "STATUS=<text>", with line breaks replaced by blanks, since each line
    //! of a datagram is an assignment of its own.
    bool NotifyStatus(const QString& text) const;
    //! "STOPPING=1": the service is ending.
    bool NotifyStopping() const;

private:
    //! The socket address's sun_path bytes: the path, or a NUL and the abstract name.
    QByteArray m_address;
};

} // namespace limsbridge
