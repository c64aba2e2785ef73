// A client-side deadline for statements whose connection stops answering. A
// statement sent on a link that dies unnoticed waits in libpq's poll() without
// end: the server never sees it, so its own statement time-out cannot help. One
// background thread per process keeps the deadlines of the statements under
// way; when one passes, it shuts the statement's socket down, the blocked poll
// returns, and the statement fails as on a lost connection.
//
// Arming and disarming take a mutex and, at most, wake the thread when the new
// deadline is the earliest it waits for; no thread is started per statement.
#pragma once

#include <QtGlobal>

#include <chrono>

namespace limsbridge {

//! One statement under the watchdog: armed by the constructor, disarmed by
//! finish() or the destructor. Not copyable; bind it to a local.
class StatementWatch {
public:
    //! Arms a deadline of limit from now for the statement on socket. Nothing
    //! is armed when the socket is negative or the limit is not positive.
    StatementWatch(int socket, std::chrono::milliseconds limit);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    //! True while a deadline is armed for this statement.
    bool armed() const { return m_ticket != 0; }
    //! Disarms; true when the deadline had passed and the socket was shut
    //! down. After it returns the watchdog no longer touches the socket.
    //! Calling it again answers the same.
    bool finish();

private:
    quint64 m_ticket = 0;
    bool m_expired = false;
};

} // namespace limsbridge
