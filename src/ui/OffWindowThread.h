// Runs work that waits on the network on a thread of its own while the window
// thread goes on painting: the windows stay drawn and the timers run, but
// nothing the user does reaches a window until the work has finished, so no
// button can start the same work twice. The busy pointer shows meanwhile.
#pragma once

#include <functional>

namespace limsbridge {

//! Runs work and returns when it has finished. Called off the window thread,
//! with no window application, or by something that runs while the window
//! thread already waits, it runs work at once.
void RunOffWindowThread(const std::function<void()>& work);

//! Sends the waits of the whole program on the network and on the service
//! manager through RunOffWindowThread.
void InstallOffWindowThreadWaiting();

} // namespace limsbridge
