/*
 * Checks the built-in key catalogue: its count, its first and last keys, that keys are unique and
 * upper case, and that the five top branches come before their children. It also checks defaults
 * computed from a given start moment.
 */
#include "core/CoreKeys.h"

#include <gtest/gtest.h>

using namespace limsbridge;

TEST(CoreKeys, TableHoldsTheEightyOneKeysWithBranchesFirst) {
    const auto keys = coreKeys();
    ASSERT_EQ(keys.size(), 81u);
    EXPECT_STREQ(keys[0].key, "OPTIONS");
    EXPECT_STREQ(keys[80].key, "CSV\\CSV_EXP_PLANT_ID");
    QStringList seen;
    for (const CoreKey& entry : keys) {
        const QString key = QString::fromUtf8(entry.key);
        EXPECT_EQ(key, key.toUpper());
        EXPECT_FALSE(seen.contains(key)) << entry.key;
        // slash > 0 skips keys without a parent; only the five listed branches must be registered
        // before their children.
        const qsizetype slash = key.lastIndexOf('\\');
        // A registered parent branch always comes before its children.
        if (slash > 0 &&
            QStringList({"OPTIONS", "SOURCE", "TARGET", "ZURIVARU", "CSV"}).contains(key.left(slash))) {
            EXPECT_TRUE(seen.contains(key.left(slash))) << entry.key;
        }
        seen << key;
    }
}

TEST(CoreKeys, DatesAreComputedFromTheMomentOfStart) {
    const QDateTime now(QDate(2026, 3, 1), QTime(14, 5, 9));
    // A missing key yields "<missing>", so the expectation fails with a readable value.
    auto defaultOf = [&](const char* key) {
        for (const CoreKey& entry : coreKeys()) {
            if (QString::fromUtf8(entry.key) == key)
                return coreKeyDefault(entry, now);
        }
        return QString("<missing>");
    };
    // Date defaults use month-day-year text: the day before at midnight, the day before at the
    // same time, and the moment itself.
    EXPECT_EQ(defaultOf("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"), "02-28-2026 00:00:00");
    EXPECT_EQ(defaultOf("OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"), "02-28-2026 14:05:09");
    EXPECT_EQ(defaultOf("OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"), "03-01-2026 14:05:09");
    EXPECT_EQ(defaultOf("OPTIONS\\INSTANCE_SERVICE_NAME"), "LIMS Bridge");
    EXPECT_EQ(defaultOf("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"), "58203");
    EXPECT_EQ(defaultOf("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE"), "localhost\\qorsql");
}
