// Runs work that waits on the network on a thread of its own while the window
// thread goes on painting: the windows stay drawn and the timers run, but
// nothing the user does reaches a window until the work has finished, so no
// button can start the same work twice. The busy pointer shows meanwhile.
// The main window makes one and hands it down as the services' waiting-work
// runner.
#pragma once

#include <functional>

namespace limsbridge {

class OffWindowThread {
public:
    //! Runs work and returns when it has finished. Called off the window
    //! thread, with no window application, or by something that runs while the
    //! window thread already waits, it runs work at once.
    void run(const std::function<void()>& work);

private:
    //! How deep the window thread is in waits: a timer that fires while it
    //! waits may itself start work that waits, which then runs at once.
    int m_waiting = 0;
};

} // namespace limsbridge
