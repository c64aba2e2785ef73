// A loopback port whose connects are never answered, as with a host that
// drops every packet: a listening socket with no room in its queue of
// connections, filled before use, so that the server's side never answers a
// new client's opening packet and the client waits in its connect.
#pragma once

#include <QString>

#include <vector>

namespace limsbridge::testing {

class UnansweredListener {
public:
    UnansweredListener();
    ~UnansweredListener();
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    //! The port; 0 when no such listener could be made (failure() says why).
    int port() const { return m_port; }
    QString failure() const { return m_failure; }

    //! True while some socket on this machine waits for this port to answer
    //! its connect (the kernel's table of TCP sockets lists it as SYN_SENT).
    bool connectWaiting() const;

private:
    bool fillQueue();

    int m_listener = -1;
    int m_port = 0;
    QString m_failure;
    std::vector<int> m_queued;
};

} // namespace limsbridge::testing
