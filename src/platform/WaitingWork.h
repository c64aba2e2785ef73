// Work that waits on something outside the program (an HTTP exchange, the
// service manager's answer) runs through a runner its caller hands down, so
// that a program with windows can keep them painted while it waits: the
// window's runner moves the work off the window thread. Without one, the work
// runs at once on the calling thread, as the service wants it.
#pragma once

#include <functional>

namespace limsbridge {

using WaitingWorkRunner = std::function<void(const std::function<void()>& work)>;

//! Runs work through the runner (at once when it is empty) and returns when
//! it has finished.
void RunWaitingWork(const WaitingWorkRunner& runner, const std::function<void()>& work);

} // namespace limsbridge
