// Which folder is the program's home: LIMSBRIDGE_HOME when set, the shared
// home for a program installed in its prefix, the program's own folder else.
#include "core/AppInfo.h"

#include <gtest/gtest.h>

using namespace limsbridge;

TEST(AppInfo, HomeComesFromTheEnvironmentTheInstallationOrTheProgramsFolder) {
    struct Row {
        const char* name;
        const char* environment;
        const char* programFolder;
        const char* expected;
    };
    const Row rows[] = {
        {"installed, nothing set", "", "/opt/limsbridge/bin", "/var/lib/limsbridge"},
        {"installed, folder named with a trailing slash", "", "/opt/limsbridge/bin/", "/var/lib/limsbridge"},
        {"installed, LIMSBRIDGE_HOME set", "/srv/lims/", "/opt/limsbridge/bin", "/srv/lims"},
        {"a build folder", "", "/work/build/bin", "/work/build/bin"},
        {"a build folder, LIMSBRIDGE_HOME set", "/tmp/home", "/work/build/bin", "/tmp/home"},
        {"another folder of the prefix", "", "/opt/limsbridge", "/opt/limsbridge"},
        {"a prefix that only starts alike", "", "/opt/limsbridge/bin2", "/opt/limsbridge/bin2"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(
            App::HomeFor(row.environment, row.programFolder, "/opt/limsbridge/bin", "/var/lib/limsbridge"),
            row.expected)
            << row.name;
}

TEST(AppInfo, ThisBuildIsNotInstalledAndNamesItselfForPeople) {
    // The tests run from the build folder, whose programs keep their own folder as home.
    EXPECT_EQ(App::InstalledHome(), "/var/lib/limsbridge");
    EXPECT_NE(App::Path(), App::InstalledHome());
    EXPECT_EQ(App::DisplayName(), "LIMS Bridge");
}
