// A listening TCP socket on 127.0.0.1 at a port the system picks, for the
// test servers and relays that speak to clients through the kernel directly.
#pragma once

namespace limsbridge::testing {

//! The listening socket, with its port in port; -1 (errno set) when it
//! cannot be made.
int ListenOnLoopback(int backlog, int& port);

} // namespace limsbridge::testing
