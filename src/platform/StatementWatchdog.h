// A client-side deadline for statements whose connection stops answering. A
// statement sent on a link that dies unnoticed waits in libpq's poll() without
// end: the server never sees it, so its own statement time-out cannot help. One
// background thread per process keeps the deadlines of the statements under
// way; when one passes, it shuts the statement's socket down, the blocked poll
// returns, and the statement fails as on a lost connection.
//
// A stop request (a termination signal, the window closing) ends such a wait
// too: a statement still waiting kStopGrace after the watchdog saw the
// request has its socket shut down the same way, so that the program is not
// held until the deadline.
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
    //! How a watched statement ended.
    enum class Ending {
        InTime,  //!< before its deadline, with no stop request in its way
        Expired, //!< its deadline passed and its socket was shut down
        Stopped, //!< a stop request cut it off and its socket was shut down
    };

    //! Arms a deadline of limit from now for the statement on socket. Nothing
    //! is armed when the socket is negative or the limit is not positive.
    StatementWatch(int socket, std::chrono::milliseconds limit);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    //! True while a deadline is armed for this statement.
    bool armed() const { return m_ticket != 0; }
    //! Disarms; true when the deadline had passed, or a stop request cut the
    //! statement off, and the socket was shut down. After it returns the
    //! watchdog no longer touches the socket. Calling it again answers the same.
    bool finish();
    //! After finish(): how the statement ended.
    Ending ending() const { return m_ending; }

private:
    quint64 m_ticket = 0;
    Ending m_ending = Ending::InTime;
};

} // namespace limsbridge
