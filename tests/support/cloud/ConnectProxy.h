// An HTTP proxy for the tests that only tunnels (CONNECT), in a thread of its
// own on 127.0.0.1: it records the target each tunnel asked for and relays
// to that port on 127.0.0.1, whatever host was named.
#pragma once

#include <QByteArrayList>
#include <QMutex>
#include <QThread>

#include <memory>

namespace limsbridge::testing {

class ConnectProxy {
public:
    ConnectProxy();
    ~ConnectProxy();

    //! The port listened on; 0 when it could not listen.
    quint16 port() const { return m_port; }
    //! "host:port" of every tunnel asked for, in order.
    QByteArrayList targets() const;

private:
    void record(const QByteArray& target);

    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QByteArrayList m_targets;
};

} // namespace limsbridge::testing
