/*
 * Runs work through the given runner, or directly when the runner is empty.
 */
#include "platform/WaitingWork.h"

namespace limsbridge {

void RunWaitingWork(const WaitingWorkRunner& runner, const std::function<void()>& work) {
    if (runner)
        runner(work);
    else
        work();
}

} // namespace limsbridge
