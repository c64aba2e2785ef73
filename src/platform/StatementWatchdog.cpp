/*
 * Keeps the armed deadlines in a vector under one mutex, scanned by a single background thread
 * that the first arm() starts. When a deadline passes, or a stop request's grace runs out, the
 * thread shuts the entry's socket down and moves its ticket, with how it ended, to m_ended.
 * disarm() later reports that ending and removes it, so each ticket's ending is reported once.
 * StatementWatch pairs one arm() with one disarm() for a scope. m_wakeAt is the time the thread
 * next plans to wake, so arm() signals it only when a new deadline is sooner.
 */
#include "platform/StatementWatchdog.h"

#include "platform/StopRequest.h"

#include <sys/socket.h>

#include <algorithm>

namespace limsbridge {

namespace {

using Clock = StatementWatchdog::Clock;

// While statements are under way the thread looks at the stop request this
// often; a statement still waiting kStopGrace after it is cut off.
constexpr std::chrono::milliseconds kStopPoll{100};

} // namespace

StatementWatchdog::~StatementWatchdog() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so that the thread, whether scanning or waiting, sees it on its next
        // check; the wait predicate in run() tests it too.
        m_ending = true;
    }
    m_wake.notify_one();
    // Not joinable when no statement was ever armed, since the thread starts only in arm().
    if (m_thread.joinable())
        m_thread.join();
}

quint64 StatementWatchdog::arm(int socket, Clock::time_point deadline) {
    const std::lock_guard lock(m_mutex);
    // Started under the mutex, so two concurrent first arms still start only one thread.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    // Tickets start at 1, which leaves 0 free to mean "nothing armed" in StatementWatch.
    const quint64 ticket = ++m_lastTicket;
    m_armed.push_back({ticket, socket, deadline});
    // m_wakeAt starts at max, so the first arm always wakes the thread; later, a deadline after
    // the planned wake is picked up when the thread wakes anyway.
    if (deadline < m_wakeAt) {
        m_wakeAt = deadline;
        m_wake.notify_one();
    }
    return ticket;
}

StatementWatch::Ending StatementWatchdog::disarm(quint64 ticket) {
    const std::lock_guard lock(m_mutex);
    const auto armed = std::find_if(m_armed.begin(), m_armed.end(),
                                    [ticket](const Entry& entry) { return entry.ticket == ticket; });
    if (armed != m_armed.end()) {
        m_armed.erase(armed);
        return StatementWatch::Ending::InTime;
    }
    // A ticket found in neither list was already disarmed or never issued, and counts as ended in
    // time.
    const auto ended = std::find_if(m_ended.begin(), m_ended.end(),
                                    [ticket](const auto& entry) { return entry.first == ticket; });
    if (ended == m_ended.end())
        return StatementWatch::Ending::InTime;
    const StatementWatch::Ending ending = ended->second;
    m_ended.erase(ended);
    return ending;
}

// A disarmed deadline leaves the thread asleep until it would have passed
// (waking it at every disarm would cost a switch per statement), or until it
// looks at the stop request again.
void StatementWatchdog::run() {
    std::unique_lock lock(m_mutex);
    while (!m_ending) {
        const Clock::time_point now = Clock::now();
        const bool stopping = StopRequested();
        Clock::time_point earliest = Clock::time_point::max();
        for (auto entry = m_armed.begin(); entry != m_armed.end();) {
            // The grace is counted from the first scan that sees the request: a stop seen at time
            // t gives every armed statement until t plus 500 ms.
            if (stopping && entry->stopDeadline == Clock::time_point::max())
                entry->stopDeadline = now + kStopGrace;
            const bool expired = entry->deadline <= now;
            // When both times have passed, the deadline wins and the ending is reported as
            // Expired.
            if (expired || entry->stopDeadline <= now) {
                ::shutdown(entry->socket, SHUT_RDWR);
                m_ended.emplace_back(entry->ticket, expired ? StatementWatch::Ending::Expired
                                                            : StatementWatch::Ending::Stopped);
                entry = m_armed.erase(entry);
            } else {
                earliest = std::min({earliest, entry->deadline, entry->stopDeadline});
                ++entry;
            }
        }
        // StopRequested() never signals the condition variable, so while anything is armed the
        // thread wakes at least every 100 ms to look at it.
        if (!m_armed.empty())
            earliest = std::min(earliest, now + kStopPoll);
        m_wakeAt = earliest;
        if (earliest == Clock::time_point::max())
            m_wake.wait(lock, [this] { return m_ending || !m_armed.empty(); });
        else
            m_wake.wait_until(lock, earliest);
    }
}

StatementWatch::StatementWatch(StatementWatchdog* watchdog, int socket, std::chrono::milliseconds limit) {
    // With nothing armed m_ticket stays 0, so finish() makes no call to the watchdog and returns
    // false.
    if (watchdog && socket >= 0 && limit.count() > 0) {
        m_watchdog = watchdog;
        m_ticket = watchdog->arm(socket, Clock::now() + limit);
    }
}

StatementWatch::~StatementWatch() {
    finish();
}

bool StatementWatch::finish() {
    if (m_ticket != 0) {
        // The answer is kept and the ticket cleared, so a second finish(), or the destructor,
        // returns the same result without asking the watchdog again.
        m_ending = m_watchdog->disarm(m_ticket);
        m_ticket = 0;
    }
    return m_ending != Ending::InTime;
}

} // namespace limsbridge
