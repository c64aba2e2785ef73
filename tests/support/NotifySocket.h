// Stands in for the service manager's notification socket: an AF_UNIX
// datagram socket bound in a temporary folder, or to an abstract name, from
// which a test reads the datagrams the program sent to it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace limsbridge::testing {

class NotifySocket {
public:
    enum class Kind { Path, Abstract };

    explicit NotifySocket(Kind kind = Kind::Path);
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    //! False when the socket could not be made or bound.
    bool isValid() const { return m_socket >= 0; }
    //! What NOTIFY_SOCKET holds to reach it: its path, or '@' and its abstract name.
    const QString& name() const { return m_name; }

    //! The next datagram, waiting for it up to the deadline; nothing when none came.
    std::optional<QByteArray> receive(int milliseconds);
    //! The datagrams that have arrived so far, without waiting.
    QList<QByteArray> received();

private:
    QTemporaryDir m_folder;
    QString m_name;
    int m_socket = -1;
};

//! Sets NOTIFY_SOCKET to the value (a null one removes it) for as long as it
//! exists, as the service manager sets it for the service it starts.
class NotifySocketVariable {
public:
    explicit NotifySocketVariable(const QString& value);
    ~NotifySocketVariable();
    NotifySocketVariable(const NotifySocketVariable&) = delete;
    NotifySocketVariable& operator=(const NotifySocketVariable&) = delete;

private:
    QByteArray m_before;
    bool m_wasSet = false;
};

} // namespace limsbridge::testing
