#include "support/TestApplication.h"

#include "platform/ProcessLocale.h"

namespace limsbridge::testing {

QCoreApplication& application() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "limsbridge-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // As the program does after making its application object.
    UseUtf8CharacterType();
    return app;
}

} // namespace limsbridge::testing
