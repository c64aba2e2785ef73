// A database connect that a stop request (a termination signal, the window
// closing) ends. A driver opens its socket and waits inside its own connect
// call (libpq's, an ODBC driver's) up to its connect time-out, with nothing of
// the program running meanwhile; a host that never answers holds the program
// that long. While an attempt is under way, a thread of this class looks at
// the stop request; once it has been raised for kStopGrace, it shuts down
// every socket the process opened since the attempt began, which ends the
// driver's wait, whether for the server's answer to the connect or for the
// login, and fails the connect. A server that answers connects meanwhile.
#pragma once

#include "platform/SessionSocket.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace limsbridge {

class ConnectAttemptWatch {
public:
    //! Starts watching; bind it to a local around the driver's connect.
    ConnectAttemptWatch();
    //! Stops watching; the sockets are left alone from then on.
    ~ConnectAttemptWatch();
    ConnectAttemptWatch(const ConnectAttemptWatch&) = delete;
    ConnectAttemptWatch& operator=(const ConnectAttemptWatch&) = delete;

    //! True once a stop request made it shut the attempt's sockets down.
    bool stopped() const;

private:
    void run();

    const SessionSocket::Snapshot m_before;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_stopped = false;
    std::thread m_thread;
};

} // namespace limsbridge
