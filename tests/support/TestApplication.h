// The one application object of a test executable, for tests that need an
// event loop (timers, queued calls, sockets). Made on first use, it lives
// until the process ends.
#pragma once

#include <QCoreApplication>

namespace limsbridge::testing {

QCoreApplication& application();

} // namespace limsbridge::testing
