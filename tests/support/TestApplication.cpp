#include "support/TestApplication.h"

namespace limsbridge::testing {

QCoreApplication& application() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "limsbridge-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace limsbridge::testing
