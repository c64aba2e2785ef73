// A client-side deadline for statements whose connection stops answering. A
// statement sent on a link that dies unnoticed waits in libpq's poll() without
// end: the server never sees it, so its own statement time-out cannot help. A
// connection's watchdog, a thread started with its first watched statement,
// keeps the deadlines of its statements under way; when one passes, it shuts
// the statement's socket down, the blocked poll returns, and the statement
// fails as on a lost connection.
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
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace limsbridge {

class StatementWatchdog;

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
    //! is armed without a watchdog, when the socket is negative or when the
    //! limit is not positive.
    StatementWatch(StatementWatchdog* watchdog, int socket, std::chrono::milliseconds limit);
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
    StatementWatchdog* m_watchdog = nullptr;
    quint64 m_ticket = 0;
    Ending m_ending = Ending::InTime;
};

//! The deadlines of one connection's statements. Its thread starts with the
//! first statement armed and ends with the watchdog.
class StatementWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    StatementWatchdog() = default;
    ~StatementWatchdog();
    StatementWatchdog(const StatementWatchdog&) = delete;
    StatementWatchdog& operator=(const StatementWatchdog&) = delete;

    //! A ticket for the statement on socket, whose socket is shut down at the deadline.
    quint64 arm(int socket, Clock::time_point deadline);
    //! How the ticket's statement ended: still armed or done in time, past its
    //! deadline, or cut off by a stop request; in the last two its socket was
    //! shut down.
    StatementWatch::Ending disarm(quint64 ticket);

private:
    struct Entry {
        quint64 ticket;
        int socket;
        Clock::time_point deadline;
        //! Once a stop is requested, the end of the grace the statement gets.
        Clock::time_point stopDeadline = Clock::time_point::max();
    };

    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_ending = false;
    quint64 m_lastTicket = 0;
    std::vector<Entry> m_armed;
    std::vector<std::pair<quint64, StatementWatch::Ending>> m_ended;
    Clock::time_point m_wakeAt = Clock::time_point::max();
};

} // namespace limsbridge
