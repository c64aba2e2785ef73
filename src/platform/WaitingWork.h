// Work that waits on something outside the program (an HTTP exchange, the
// service manager's answer) runs through here, so that a program with windows
// can keep them painted while it waits: it installs a runner that moves the
// work off the window thread. Without one, the work runs at once on the
// calling thread, as the service wants it.
#pragma once

#include <functional>

namespace limsbridge {

using WaitingWorkRunner = std::function<void(const std::function<void()>& work)>;

//! Installs the runner; an empty one restores running the work at once.
void SetWaitingWorkRunner(WaitingWorkRunner runner);
//! Runs work through the installed runner and returns when it has finished.
void RunWaitingWork(const std::function<void()>& work);

} // namespace limsbridge
