#include "platform/StopRequest.h"

#include <atomic>

namespace limsbridge {

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void RequestStop() {
    g_stopRequested.store(true, std::memory_order_relaxed);
}

bool StopRequested() {
    return g_stopRequested.load(std::memory_order_relaxed);
}

void ClearStopRequest() {
    g_stopRequested.store(false, std::memory_order_relaxed);
}

} // namespace limsbridge
