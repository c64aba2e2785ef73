// Event loops in the helpers' threads need the application object; a test
// may not have made one.
#pragma once

#include <QCoreApplication>

namespace limsbridge::testing {

inline void EnsureTestApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "limsbridge-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

} // namespace limsbridge::testing
