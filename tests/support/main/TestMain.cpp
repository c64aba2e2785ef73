// The main function of the test executables: the process gets the
// application object its subsystem's code expects (none, a core one, or a
// widget one, chosen by LIMSBRIDGE_TEST_APPLICATION when the library is
// built), the character type the program gives itself at startup, whatever
// the environment the tests run in, and ODBC drivers that write no logs of
// their own, and then runs its tests.
#include "QuietOdbcDrivers.h"

#include "platform/ProcessLocale.h"

#include <gtest/gtest.h>

#include <memory>

#if LIMSBRIDGE_TEST_APPLICATION == 2
#include <QApplication>
using TestApplicationType = QApplication;
#elif LIMSBRIDGE_TEST_APPLICATION == 1
#include <QCoreApplication>
using TestApplicationType = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QTemporaryDir> odbcSettings;
    if (!GTEST_FLAG_GET(list_tests))
        odbcSettings = limsbridge::testing::UseQuietOdbcDrivers();
#ifdef LIMSBRIDGE_TEST_APPLICATION
    // The build lists the tests without a display; only a run needs the
    // application object.
    std::unique_ptr<TestApplicationType> app;
    if (!GTEST_FLAG_GET(list_tests))
        app = std::make_unique<TestApplicationType>(argc, argv);
#endif
    limsbridge::UseUtf8CharacterType();
    return RUN_ALL_TESTS();
}
