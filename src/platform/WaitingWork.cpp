#include "platform/WaitingWork.h"

namespace limsbridge {

namespace {

WaitingWorkRunner& runner() {
    static WaitingWorkRunner installed;
    return installed;
}

} // namespace

void SetWaitingWorkRunner(WaitingWorkRunner installed) {
    runner() = std::move(installed);
}

void RunWaitingWork(const std::function<void()>& work) {
    if (runner())
        runner()(work);
    else
        work();
}

} // namespace limsbridge
