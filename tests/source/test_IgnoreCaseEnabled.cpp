// The case-insensitive matching switch as the matcher reads it.
#include "core/ConfigStore.h"
#include "source/MatchingSettings.h"

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

class IgnoreCase : public ::testing::Test {};

} // namespace

// Registering the defaults makes the key readable, so each row tests only the value. The
// comparison is exact and case-sensitive with no trimming, so "True", "true", " TRUE" and an empty
// value all stay off.
TEST_F(IgnoreCase, OnlyTheExactUpperCaseWordSwitchesItOn) {
    ConfigStore config;
    RegisterMatchingDefaults(config);
    struct Row {
        const char* value;
        bool enabled;
    };
    const Row rows[] = {
        {"FALSE", false}, {"TRUE", true}, {"True", false}, {"true", false},
        {" TRUE", false}, {"YES", false}, {"", false},
    };
    for (const Row& row : rows) {
        config.setItem("TARGET\\IGNORECASEDURINGMATCH\\ENABLED", row.value);
        EXPECT_EQ(IgnoreCaseEnabled(config), row.enabled) << row.value;
    }
}

// The key is registered but never set, so the registered default is read, and it counts as off.
TEST_F(IgnoreCase, DefaultIsOff) {
    ConfigStore config;
    RegisterMatchingDefaults(config);
    EXPECT_FALSE(IgnoreCaseEnabled(config));
}

TEST_F(IgnoreCase, OffWhenTheKeyIsMissing) {
    ConfigStore config; // the key was never registered: reading it fails
    EXPECT_FALSE(IgnoreCaseEnabled(config));
}
