#include "platform/ConnectAttemptWatch.h"

#include "platform/StopRequest.h"

#include <sys/socket.h>

#include <chrono>
#include <optional>

namespace limsbridge {

namespace {

// How often the stop request is looked at, and the sockets shut down again
// (a driver that lost one address tries the next).
constexpr std::chrono::milliseconds kPoll{50};

// A stream socket that connects or is connected: a listener of the process
// (a server a test runs, say) is none of the driver's.
bool isConnectionSocket(int descriptor) {
    int type = 0;
    int listening = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    length = sizeof listening;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening == 0;
}

} // namespace

ConnectAttemptWatch::ConnectAttemptWatch() : m_before(SessionSocket::processSockets()) {
    m_thread = std::thread([this] { run(); });
}

ConnectAttemptWatch::~ConnectAttemptWatch() {
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool ConnectAttemptWatch::stopped() const {
    const std::lock_guard lock(m_mutex);
    return m_stopped;
}

void ConnectAttemptWatch::run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    std::optional<Clock::time_point> cutAt;
    while (!m_done) {
        if (!cutAt && StopRequested())
            cutAt = Clock::now() + kStopGrace;
        if (cutAt && Clock::now() >= *cutAt) {
            const SessionSocket::Snapshot now = SessionSocket::processSockets();
            for (auto socket = now.cbegin(); socket != now.cend(); ++socket) {
                if (m_before.value(socket.key()) == socket.value() || !isConnectionSocket(socket.key()))
                    continue;
                ::shutdown(socket.key(), SHUT_RDWR);
                m_stopped = true;
            }
        }
        m_wake.wait_for(lock, kPoll, [this] { return m_done; });
    }
}

} // namespace limsbridge
