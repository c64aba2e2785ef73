#include "platform/StatementWatchdog.h"

#include "platform/StopRequest.h"

#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace limsbridge {

namespace {

using Clock = std::chrono::steady_clock;

// While statements are under way the thread looks at the stop request this
// often; a statement still waiting kStopGrace after it is cut off.
constexpr std::chrono::milliseconds kStopPoll{100};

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

    // How the ticket's statement ended: still armed or done in time, past its
    // deadline, or cut off by a stop request; in the last two its socket was
    // shut down.
    StatementWatch::Ending disarm(quint64 ticket) {
        const std::lock_guard lock(m_mutex);
        const auto armed = std::find_if(m_armed.begin(), m_armed.end(),
                                        [ticket](const Entry& entry) { return entry.ticket == ticket; });
        if (armed != m_armed.end()) {
            m_armed.erase(armed);
            return StatementWatch::Ending::InTime;
        }
        const auto ended = std::find_if(m_ended.begin(), m_ended.end(),
                                        [ticket](const auto& entry) { return entry.first == ticket; });
        if (ended == m_ended.end())
            return StatementWatch::Ending::InTime;
        const StatementWatch::Ending ending = ended->second;
        m_ended.erase(ended);
        return ending;
    }

private:
    struct Entry {
        quint64 ticket;
        int socket;
        Clock::time_point deadline;
        //! Once a stop is requested, the end of the grace the statement gets.
        Clock::time_point stopDeadline = Clock::time_point::max();
    };

    // A disarmed deadline leaves the thread asleep until it would have passed
    // (waking it at every disarm would cost a switch per statement), or until
    // it looks at the stop request again.
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const Clock::time_point now = Clock::now();
            const bool stopping = StopRequested();
            Clock::time_point earliest = Clock::time_point::max();
            for (auto entry = m_armed.begin(); entry != m_armed.end();) {
                if (stopping && entry->stopDeadline == Clock::time_point::max())
                    entry->stopDeadline = now + kStopGrace;
                const bool expired = entry->deadline <= now;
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
            if (!m_armed.empty())
                earliest = std::min(earliest, now + kStopPoll);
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
    std::vector<std::pair<quint64, StatementWatch::Ending>> m_ended;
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
        m_ending = watchdog().disarm(m_ticket);
        m_ticket = 0;
    }
    return m_ending != Ending::InTime;
}

} // namespace limsbridge
