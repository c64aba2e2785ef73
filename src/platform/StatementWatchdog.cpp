#include "platform/StatementWatchdog.h"

#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace limsbridge {

namespace {

using Clock = std::chrono::steady_clock;

class Watchdog {
public:
    quint64 arm(int socket, Clock::time_point deadline) {
        const std::lock_guard lock(m_mutex);
        if (!m_started) {
            // Never joined: the thread sleeps while nothing is armed and ends with the process.
            std::thread([this] { run(); }).detach();
            m_started = true;
        }
        const quint64 ticket = ++m_lastTicket;
        m_armed.push_back({ticket, socket, deadline});
        if (deadline < m_wakeAt) {
            m_wakeAt = deadline;
            m_wake.notify_one();
        }
        return ticket;
    }

    // True when the ticket's deadline passed and its socket was shut down.
    bool disarm(quint64 ticket) {
        const std::lock_guard lock(m_mutex);
        const auto armed = std::find_if(m_armed.begin(), m_armed.end(),
                                        [ticket](const Entry& entry) { return entry.ticket == ticket; });
        if (armed != m_armed.end()) {
            m_armed.erase(armed);
            return false;
        }
        const auto expired = std::find(m_expired.begin(), m_expired.end(), ticket);
        if (expired == m_expired.end())
            return false;
        m_expired.erase(expired);
        return true;
    }

private:
    struct Entry {
        quint64 ticket;
        int socket;
        Clock::time_point deadline;
    };

    // A disarmed deadline leaves the thread asleep until it would have passed:
    // waking it at every disarm would cost a switch per statement.
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const Clock::time_point now = Clock::now();
            Clock::time_point earliest = Clock::time_point::max();
            for (auto entry = m_armed.begin(); entry != m_armed.end();) {
                if (entry->deadline <= now) {
                    ::shutdown(entry->socket, SHUT_RDWR);
                    m_expired.push_back(entry->ticket);
                    entry = m_armed.erase(entry);
                } else {
                    earliest = std::min(earliest, entry->deadline);
                    ++entry;
                }
            }
            m_wakeAt = earliest;
            if (earliest == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, earliest);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_started = false;
    quint64 m_lastTicket = 0;
    std::vector<Entry> m_armed;
    std::vector<quint64> m_expired;
    Clock::time_point m_wakeAt = Clock::time_point::max();
};

Watchdog& watchdog() {
    // Left alive at exit, so that a statement in a static's destructor still finds it.
    static Watchdog* const instance = new Watchdog;
    return *instance;
}

} // namespace

StatementWatch::StatementWatch(int socket, std::chrono::milliseconds limit) {
    if (socket >= 0 && limit.count() > 0)
        m_ticket = watchdog().arm(socket, Clock::now() + limit);
}

StatementWatch::~StatementWatch() {
    finish();
}

bool StatementWatch::finish() {
    if (m_ticket != 0) {
        m_expired = watchdog().disarm(m_ticket);
        m_ticket = 0;
    }
    return m_expired;
}

} // namespace limsbridge
